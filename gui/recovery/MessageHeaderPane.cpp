/*
 * Builds the recovery page's header pane and handles its attachments. The caption and value
 * widgets are placed by hand in LayOut rather than by a Qt layout. Each attachment item shows a
 * label with its size and keeps the message's own name under kNameRole. AddPreviewItem,
 * AddAttachment and Clear change what is shown, and they emit heightChanged only when the
 * attachment list turns from empty to filled or back, or the Cc row appears or vanishes, the row
 * changes PreferredHeight depends on. Open and Save read bytes through the reader the preview
 * sets. Save All runs a job from the maker, counted in m_savingAll while it runs.
 */
#include "gui/recovery/MessageHeaderPane.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "engine/base/NumberText.h"
#include "engine/mime/AttachmentFileName.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/recovery/AttachmentsSaveJob.h"

namespace {

// While no message is shown, the captions and the recipients value hold this single space;
// AddPreviewItem puts the real captions back.
const QString kBlank = QStringLiteral(" ");
constexpr int kMargin = 8;
constexpr int kGap = 6;
// The list is sized to three rows whatever its count; further names scroll inside it.
constexpr int kListRows = 3;
// Holds the attachment name as the message gives it, apart from the shown label with its size;
// open, save and AttachmentNames read this role, never the label.
constexpr int kNameRole = Qt::UserRole;

// Each caption is a child of parent, so it is deleted with the pane; text is black on white.
CTxStaticWnd* MakeCaption(QWidget* parent, const char* name, const QString& text,
                          const QString& face, int height, int weight) {
    auto* caption = new CTxStaticWnd(parent);
    caption->setObjectName(name);
    caption->SetText(text);
    caption->SetTextFont(height, face, weight, Qt::black, Qt::white);
    return caption;
}

// Values elide at the right so that a long address list fits its row; SetValue's tooltip then
// carries the whole text.
CTxStaticWnd* MakeValue(QWidget* parent, const char* name) {
    CTxStaticWnd* value = MakeCaption(parent, name, {}, "Arial", 14, 400);
    value->SetElideMode(Qt::ElideRight);
    return value;
}

// Text that is empty or only spaces, kBlank included, gets no tooltip, so an empty pane shows
// none.
void SetValue(CTxStaticWnd* value, const QString& text) {
    value->SetText(text);
    value->setToolTip(text.trimmed().isEmpty() ? QString() : text);
}

// QSaveFile writes to a temporary file and only commit puts it at path; permissions are set right
// after open, before any byte is written. A short write or a failed commit leaves the reason in
// error and returns false, and the uncommitted file is discarded.
bool WriteOwnerOnly(const QString& path, const std::string& bytes, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QIcon FileTypeIcon(const QString& fileName) {
    // The MIME database goes by the name alone; the icon theme may not know the type (or there
    // may be no theme at all offscreen), so fall back to the provider and then the style.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        // Built once and reused by every later call.
        static QFileIconProvider provider;
        icon = provider.icon(QFileIconProvider::File);
    }
    // A theme can hand back a non-null icon that has no pixmap at 16 pixels; checking the pixmap
    // catches that, and the style's plain file icon is the last resort.
    if (icon.isNull() || icon.pixmap(16, 16).isNull()) {
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    return icon;
}

MessageHeaderPane::MessageHeaderPane(QWidget* parent)
    : QWidget(parent),
      m_subject(MakeCaption(this, "previewSubject", {}, "Segoe UI", 18, 700)),
      m_senderCaption(MakeCaption(this, "previewSenderCaption", kBlank, "Arial", 14, 700)),
      m_sender(MakeValue(this, "previewSender")),
      m_recipientsCaption(MakeCaption(this, "previewRecipientsCaption", kBlank, "Arial", 14, 700)),
      m_recipients(MakeValue(this, "previewRecipients")),
      m_ccCaption(MakeCaption(this, "previewCcCaption", "Cc:", "Arial", 14, 700)),
      m_cc(MakeValue(this, "previewCc")),
      m_dateCaption(MakeCaption(this, "previewDateCaption", kBlank, "Arial", 14, 700)),
      m_date(MakeValue(this, "previewDate")),
      m_attachmentCaption(MakeCaption(this, "previewAttachmentCaption", {}, "Arial", 14, 700)),
      m_attachments(new QListWidget(this)) {
    setObjectName("attachmentView");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_subject->SetElideMode(Qt::ElideRight);
    m_attachments->setObjectName("attachmentList");
    m_attachments->setFrameShape(QFrame::StyledPanel);
    m_attachments->setIconSize(QSize(16, 16));
    m_attachments->setSelectionMode(QAbstractItemView::SingleSelection);
    m_attachments->setContextMenuPolicy(Qt::CustomContextMenu);
    m_attachments->setToolTip("Double-click to open; right-click to open, save or save all");
    // The row of the activated item is passed, so OpenAttachment checks it like a row from the
    // context menu.
    connect(m_attachments, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenAttachment(m_attachments->row(item)); });
    connect(m_attachments, &QWidget::customContextMenuRequested, this,
            &MessageHeaderPane::ShowContextMenu);
    // Blanks the captions, hides the Cc row and empties the list, so a new pane starts out as an
    // empty message.
    Clear();
}

void MessageHeaderPane::CreatePane(const QRect& rect) {
    setGeometry(rect);
    LayOut();
    show();
}

void MessageHeaderPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

int MessageHeaderPane::RowHeight() const {
    // One line of the 14-pixel faces, descenders included, in whatever font stands in.
    return QFontMetrics(m_sender->TextFont()).height() + 2;
}

// Each row is at least 16 pixels, the icon size, plus 4. With a 14-pixel font line and a 1-pixel
// frame: row 20, so 3 × 20 + 2 + 2 = 64.
int MessageHeaderPane::AttachmentListHeight() const {
    const int row = std::max(m_attachments->fontMetrics().height(), 16) + 4;
    return kListRows * row + 2 * m_attachments->frameWidth() + 2;
}

// Mirrors LayOut's steps. With a subject line of 26 and rows of 18: 8 + 26 + 3 × 18 + 8 = 96
// without Cc or attachments, and 96 + 6 + 64 = 166 once an attachment is listed.
int MessageHeaderPane::PreferredHeight() const {
    const int subject = QFontMetrics(m_subject->TextFont()).height() + 4;
    const int rows = m_cc->isHidden() ? 3 : 4;
    int height = kMargin + subject + rows * RowHeight() + kMargin;
    if (m_attachments->count() > 0) {
        height += kGap + AttachmentListHeight();
    }
    return height;
}

// Must be called after any change to the pane's width, the Cc row's visibility or the attachment
// count; resizeEvent, CreatePane and the preview setters do so.
void MessageHeaderPane::LayOut() {
    const int w = width();
    const int row = RowHeight();
    const QFontMetrics bold(m_attachmentCaption->TextFont());
    // The captions' column is as wide as its widest caption, so none is cut off.
    int captionWidth = 0;
    for (const char* text : {"From:", "To:", "Cc:", "Date:", "Attachments:"}) {
        captionWidth = std::max(captionWidth, bold.horizontalAdvance(QString(text)) + 8);
    }
    const int valueLeft = kMargin + captionWidth;
    // On a pane narrower than the caption column and margins, values get zero width instead of a
    // negative one.
    const int valueWidth = std::max(0, w - valueLeft - kMargin);
    int y = kMargin;
    const int subjectHeight = QFontMetrics(m_subject->TextFont()).height() + 4;
    m_subject->setGeometry(kMargin, y, std::max(0, w - 2 * kMargin), subjectHeight);
    y += subjectHeight;
    auto placeRow = [&](CTxStaticWnd* caption, CTxStaticWnd* value) {
        caption->setGeometry(kMargin, y, captionWidth, row);
        value->setGeometry(valueLeft, y, valueWidth, row);
        y += row;
    };
    placeRow(m_senderCaption, m_sender);
    placeRow(m_recipientsCaption, m_recipients);
    if (!m_cc->isHidden()) {
        placeRow(m_ccCaption, m_cc);
    }
    placeRow(m_dateCaption, m_date);
    y += kGap;
    m_attachmentCaption->setGeometry(kMargin, y, captionWidth, row);
    // The list never grows wider than 520 pixels, however wide the pane is.
    m_attachments->setGeometry(valueLeft, y, std::min(valueWidth, 520), AttachmentListHeight());
    // An empty list is hidden, while its caption keeps its place.
    m_attachments->setVisible(m_attachments->count() > 0);
}

void MessageHeaderPane::AddPreviewItem(const QString& text, int kind) {
    m_senderCaption->SetText("From:");
    m_recipientsCaption->SetText("To:");
    m_dateCaption->SetText("Date:");
    // The state before the change is kept so that only a change in height triggers a relayout and
    // heightChanged.
    const bool wasTall = m_attachments->count() > 0;
    const bool hadCc = !m_cc->isHidden();
    switch (kind) {
        case kSubject:
            SetValue(m_subject, text);
            // A subject starts a new message, so the previous message's attachments go.
            m_attachments->clear();
            break;
        case kRecipients:
            SetValue(m_recipients, text);
            break;
        case kSender:
            SetValue(m_sender, text);
            break;
        case kCc:
            SetValue(m_cc, text);
            // The Cc row and its caption are shown only for text that is not blank; LayOut then
            // gives that row a place or skips it.
            m_cc->setHidden(text.trimmed().isEmpty());
            m_ccCaption->setHidden(m_cc->isHidden());
            break;
        case kDate:
            SetValue(m_date, text);
            break;
        case kAttachment:
            // Listed without a size; AddAttachment does its own relayout and signal, hence the
            // early return.
            AddAttachment(text, -1);
            return;
        // An unknown kind only sets the captions.
        default:
            break;
    }
    if (wasTall != (m_attachments->count() > 0) || hadCc != !m_cc->isHidden()) {
        LayOut();
        emit heightChanged();
    }
}

// The label is the name, two spaces and the formatted size in parentheses; a negative size shows
// the name alone.
void MessageHeaderPane::AddAttachment(const QString& name, int64_t size) {
    const bool wasTall = m_attachments->count() > 0;
    m_attachmentCaption->SetText("Attachments:");
    const QString label =
        size < 0 ? name
                 : name + "  (" +
                       QString::fromStdString(FormatFileSize(static_cast<uint64_t>(size))) + ")";
    auto* item = new QListWidgetItem(FileTypeIcon(name), label);
    item->setData(kNameRole, name);
    item->setToolTip(label);
    m_attachments->addItem(item);
    // Only the first attachment changes the height, because the list is already three rows tall.
    if (!wasTall) {
        LayOut();
        emit heightChanged();
    }
}

// Dropping the reader and the Save All maker means the last message's bytes cannot be read for
// items listed later; Save All stays disabled until a new maker is set.
void MessageHeaderPane::Clear() {
    const bool wasTall = m_attachments->count() > 0;
    const bool hadCc = !m_cc->isHidden();
    SetValue(m_recipients, kBlank);
    m_recipientsCaption->SetText(kBlank);
    m_senderCaption->SetText(kBlank);
    m_dateCaption->SetText(kBlank);
    SetValue(m_sender, {});
    SetValue(m_subject, {});
    SetValue(m_date, {});
    SetValue(m_cc, {});
    m_cc->hide();
    m_ccCaption->hide();
    m_attachmentCaption->SetText(kBlank);
    m_attachments->clear();
    m_reader = {};
    m_saveAllMaker = {};
    // Laid out every time, since Clear also runs in the constructor before any layout has taken
    // place.
    LayOut();
    if (wasTall || hadCc) {
        emit heightChanged();
    }
}

// A right-click on the list's empty space opens no menu.
void MessageHeaderPane::ShowContextMenu(const QPoint& at) {
    QListWidgetItem* item = m_attachments->itemAt(at);
    if (item == nullptr) {
        return;
    }
    const int index = m_attachments->row(item);
    QMenu menu(this);
    menu.setObjectName("attachmentMenu");
    // The row is captured when the menu opens; QMenu::exec blocks, so the list cannot change
    // before an action runs.
    menu.addAction("&Open", this, [this, index] { OpenAttachment(index); });
    menu.addAction("&Save As...", this, [this, index] { SaveAttachment(index); });
    menu.addAction("Save A&ll...", this, &MessageHeaderPane::SaveAllAttachments)
        ->setEnabled(m_saveAllMaker != nullptr);
    menu.exec(m_attachments->viewport()->mapToGlobal(at));
}

// A missing reader is told to the user just like a failed read.
bool MessageHeaderPane::ReadAttachment(int index, std::string& bytes) {
    if (!m_reader || !m_reader(index, bytes)) {
        CMessageBox::Error(this, "The attachment could not be read from the mailbox.");
        return false;
    }
    return true;
}

QString MessageHeaderPane::PrivateCopyFolder() {
    // Made owner-only by QTemporaryDir; removed with everything in it when the program ends.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        return std::make_unique<QTemporaryDir>(QDir::tempPath() + "/mailvane-XXXXXX");
    }();
    // An empty path means the temporary folder could not be made; OpenAttachment treats that as a
    // failure.
    return folder->isValid() ? folder->path() : QString();
}

QString MessageHeaderPane::SafeFileName(const QString& name) {
    // The sender wrote the name: the engine's rules make it a plain file name of this folder
    // (no path, no device, no bidirectional tricks, at most 255 bytes); the list shows it as is.
    return QString::fromStdString(SafeAttachmentFileName(name.toStdString()));
}

void MessageHeaderPane::OpenAttachment(int index) {
    if (index < 0 || index >= m_attachments->count()) {
        return;
    }
    // The bytes are read before any folder is made, so a failed read leaves nothing on disk.
    std::string bytes;
    if (!ReadAttachment(index, bytes)) {
        return;
    }
    const QString root = PrivateCopyFolder();
    // Each copy in a folder of its own: two attachments of the same name never meet.
    static int copies = 0;
    const QString folder = root + "/" + QString::number(++copies);
    // Reported when there is no root folder or the numbered folder cannot be made; WriteOwnerOnly
    // replaces it with its own reason otherwise.
    QString error = "no private folder could be made";
    if (!root.isEmpty() && QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner)) {
        const QString path =
            folder + "/" + SafeFileName(m_attachments->item(index)->data(kNameRole).toString());
        if (WriteOwnerOnly(path, bytes, error)) {
            CShellOpen desktop;
            // A set opener is used in place of the desktop's handler.
            if ((m_opener != nullptr ? *m_opener : desktop).Open(path)) {
                return;
            }
            // The copy stays in the private folder; only the message points to Save As.
            CMessageBox::Error(this, "No program on this computer opens \"" +
                                         QFileInfo(path).fileName() +
                                         "\". Use Save As... to keep it.");
            return;
        }
    }
    CMessageBox::Error(this, "The attachment could not be opened: " + error + ".");
}

void MessageHeaderPane::SaveAttachment(int index) {
    if (index < 0 || index >= m_attachments->count()) {
        return;
    }
    // The suggested name goes through the same rules as private copies, starting in the Downloads
    // folder.
    const QString name = SafeFileName(m_attachments->item(index)->data(kNameRole).toString());
    const QString start =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/" + name;
    const QString path = CFileDialogs::SaveFile(this, "Save Attachment", start);
    if (path.isEmpty()) {
        return;
    }
    // Bytes are read only after a path was chosen, so a cancelled dialog costs no read.
    std::string bytes;
    if (!ReadAttachment(index, bytes)) {
        return;
    }
    // A failed write or commit leaves any file already at path as it was, and the box quotes
    // QSaveFile's reason.
    QString error;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        CMessageBox::Error(
            this, "The attachment could not be saved to " + path + ": " + file.errorString() + ".");
    }
}

void MessageHeaderPane::SaveAllAttachments() {
    if (!m_saveAllMaker || m_attachments->count() == 0) {
        return;
    }
    const QString folder = CFileDialogs::BrowseForFolder(
        this, "Save All Attachments",
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (folder.isEmpty()) {
        return;
    }
    AttachmentsSaveJob* job = m_saveAllMaker(folder);
    // As the pane's child, the job is deleted with the pane if that happens first.
    job->setParent(this);
    // Counts jobs still running, so IsSavingAll stays true while any of several Save All runs is
    // working.
    ++m_savingAll;
    // Connected before Start so that the finished signal reaches this handler.
    connect(job, &WorkerJob::finished, this, [this, job] {
        --m_savingAll;
        const QString where = QDir::toNativeSeparators(job->Folder());
        if (job->Errors().isEmpty()) {
            // The names the files got, which may differ from the listed ones; a long list is cut.
            constexpr int kNamesTold = 10;
            // With 13 files saved, the first ten names are shown, followed by " and 3 more".
            QString names = job->Saved().mid(0, kNamesTold).join(", ");
            if (job->Saved().size() > kNamesTold) {
                names += QString(" and %1 more").arg(job->Saved().size() - kNamesTold);
            }
            CMessageBox::Information(
                this, QString("%1 saved in %2: %3.")
                          .arg(job->Saved().size() == 1
                                   ? QString("1 attachment was")
                                   : QString("%1 attachments were").arg(job->Saved().size()))
                          .arg(where, names));
        } else {
            // With 2 files saved and 3 errors, this reads "2 of 5 attachments were saved in ...",
            // followed by one error per line.
            CMessageBox::Error(this, QString("%1 of %2 attachments were saved in %3.\n\n%4")
                                         .arg(job->Saved().size())
                                         .arg(job->Saved().size() + job->Errors().size())
                                         .arg(where, job->Errors().join("\n")));
        }
        // Deleted later because the job is still emitting its finished signal.
        job->deleteLater();
    });
    job->Start();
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
QString MessageHeaderPane::CcText() const {
    return m_cc->Text();
}
QString MessageHeaderPane::DateText() const {
    return m_date->Text();
}
QString MessageHeaderPane::AttachmentCaption() const {
    return m_attachmentCaption->Text();
}

// Gives the names from kNameRole, without the sizes the labels add.
QStringList MessageHeaderPane::AttachmentNames() const {
    QStringList names;
    for (int i = 0; i < m_attachments->count(); ++i) {
        names << m_attachments->item(i)->data(kNameRole).toString();
    }
    return names;
}
