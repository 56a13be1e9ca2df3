#include "gui/recovery/MessageHeaderPane.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/WindowMessages.h"

namespace {

const QString kBlank = QStringLiteral(" ");

CTxStaticWnd* MakeCaption(QWidget* parent, const char* name, const QString& text,
                          const QString& face, int height, int weight) {
    auto* caption = new CTxStaticWnd(parent);
    caption->setObjectName(name);
    caption->SetText(text);
    caption->SetTextFont(height, face, weight, Qt::black, Qt::white);
    return caption;
}

}  // namespace

QIcon FileTypeIcon(const QString& fileName) {
    // The MIME database goes by the name alone; the icon theme may not know the type (or there
    // may be no theme at all offscreen), so fall back to the provider and then the style.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        static QFileIconProvider provider;
        icon = provider.icon(QFileIconProvider::File);
    }
    if (icon.isNull() || icon.pixmap(16, 16).isNull()) {
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    return icon;
}

MessageHeaderPane::MessageHeaderPane(QWidget* parent)
    : QWidget(parent),
      CWindowMessageTarget(this),
      m_subject(MakeCaption(this, "previewSubject", {}, "Segoe UI", 18, 700)),
      m_senderCaption(MakeCaption(this, "previewSenderCaption", kBlank, "Arial", 14, 700)),
      m_sender(MakeCaption(this, "previewSender", {}, "Arial", 14, 400)),
      m_recipientsCaption(MakeCaption(this, "previewRecipientsCaption", kBlank, "Arial", 14, 700)),
      m_recipients(MakeCaption(this, "previewRecipients", {}, "Arial", 14, 400)),
      m_attachmentCaption(MakeCaption(this, "previewAttachmentCaption", {}, "Arial", 14, 400)),
      m_attachments(new QListWidget(this)) {
    setObjectName("attachmentView");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_attachments->setObjectName("attachmentList");
    m_attachments->setFrameShape(QFrame::NoFrame);
    m_attachments->setIconSize(QSize(16, 16));
    m_attachments->setSelectionMode(QAbstractItemView::NoSelection);
    m_attachments->setFocusPolicy(Qt::NoFocus);
}

void MessageHeaderPane::CreatePane(const QRect& rect) {
    setGeometry(rect);
    const int w = rect.width();
    // Left, top, right, bottom as the pane's layout gives them.
    auto place = [](QWidget* widget, int left, int top, int right, int bottom) {
        widget->setGeometry(left, top, right - left, bottom - top);
    };
    // A caption is at least one line of its font tall: the 15-pixel rows are shorter than a
    // 14-pixel face with descenders in the substitute fonts. The captions are transparent, so
    // the overlap with the row below does not show.
    auto placeText = [&place](CTxStaticWnd* text, int left, int top, int right, int bottom) {
        place(text, left, top, right,
              std::max(bottom, top + QFontMetrics(text->TextFont()).height()));
    };
    placeText(m_subject, 10, 10, w + 10, 30);
    placeText(m_recipientsCaption, 10, 30, 60, 45);
    placeText(m_recipients, 60, 30, 60 + w, 45);
    placeText(m_senderCaption, 10, 45, 60, 60);
    placeText(m_sender, 60, 45, 60 + w, 60);
    placeText(m_attachmentCaption, 10, 60, 90, 80);
    place(m_attachments, 85, 80, 500, 130);
    show();
}

intptr_t MessageHeaderPane::HandleMessage(int code, uintptr_t, intptr_t) {
    switch (code) {
        case WM_APP_CLEAR_ATTACHMENTS:
            Clear();
            return 1;
        case WM_APP_CONTROL_CLICK:
            return 1;
        default:
            return 0;
    }
}

void MessageHeaderPane::AddPreviewItem(const QString& text, int kind) {
    // The row captions appear with the first item of a preview. The row captioned "Sent:"
    // shows the sender, as it always has.
    m_recipientsCaption->SetText("To:");
    m_senderCaption->SetText("Sent:");
    switch (kind) {
        case kSubject:
            m_subject->SetText(text);
            m_attachments->clear();
            break;
        case kRecipients:
            m_recipients->SetText(text);
            break;
        case kSender:
            m_sender->SetText(text);
            break;
        case kAttachment:
            m_attachmentCaption->SetText("Attachments: ");
            m_attachments->addItem(new QListWidgetItem(FileTypeIcon(text), text));
            break;
        default:
            break;
    }
}

void MessageHeaderPane::Clear() {
    m_recipients->SetText(kBlank);
    m_recipientsCaption->SetText(kBlank);
    m_senderCaption->SetText(kBlank);
    m_sender->SetText({});
    m_subject->SetText({});
    m_attachmentCaption->SetText(kBlank);
    m_attachments->clear();
}

QString MessageHeaderPane::SubjectText() const {
    return m_subject->Text();
}
QString MessageHeaderPane::SenderCaption() const {
    return m_senderCaption->Text();
}
QString MessageHeaderPane::SenderText() const {
    return m_sender->Text();
}
QString MessageHeaderPane::RecipientsCaption() const {
    return m_recipientsCaption->Text();
}
QString MessageHeaderPane::RecipientsText() const {
    return m_recipients->Text();
}
QString MessageHeaderPane::AttachmentCaption() const {
    return m_attachmentCaption->Text();
}

QStringList MessageHeaderPane::AttachmentNames() const {
    QStringList names;
    for (int i = 0; i < m_attachments->count(); ++i) {
        names << m_attachments->item(i)->text();
    }
    return names;
}
