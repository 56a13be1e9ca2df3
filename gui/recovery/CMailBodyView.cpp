#include "gui/recovery/CMailBodyView.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "engine/mime/PlainTextHtml.h"

QVariant CMailDocument::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    if (m_resolver && name.scheme().compare("cid", Qt::CaseInsensitive) == 0) {
        std::string bytes;
        const QByteArray cid = QByteArray::fromPercentEncoding(name.path().toUtf8());
        QImage image;
        if (m_resolver(std::string_view(cid.constData(), static_cast<size_t>(cid.size())), bytes) &&
            image.loadFromData(
                QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
            return image;
        }
    }
    // Never an empty answer: for an image the document gets nothing for, Qt's image handler
    // would read the name from the disk itself.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

CMailBodyView::CMailBodyView(QWidget* parent)
    : QTextBrowser(parent), m_document(new CMailDocument(this)) {
    setObjectName("mailBodyView");
    setDocument(m_document);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Key presses and right clicks never reach the browser, whichever of its windows has them.
    installEventFilter(this);
    viewport()->installEventFilter(this);
}

std::optional<QString> CMailBodyView::PlainToHtml(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (static_cast<size_t>(utf8.size()) >= kPlainTextLimit) {
        return std::nullopt;
    }
    // The engine's conversion, the one its forwarded blocks use: escaped first, so that plain
    // text which looks like markup shows as the text it is; a break for every line end (CR LF
    // or LF alone); runs of blanks, indents and tabs kept.
    return QString::fromStdString(
        PlainTextToHtml(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
}

void CMailBodyView::ShowBody(const QString& text, bool isHtml,
                             CMailDocument::CidResolver resolver) {
    if (isHtml) {
        m_pendingHtml = text;
    } else {
        std::optional<QString> html = PlainToHtml(text);
        if (!html) {
            return;
        }
        m_pendingHtml = *std::move(html);
    }
    m_document->SetCidResolver(std::move(resolver));
    // Writing may run the event loop; a call arriving meanwhile only replaces the pending text.
    if (!m_showing) {
        m_showing = true;
        WritePendingHtml();
        m_showing = false;
    }
}

void CMailBodyView::WritePendingHtml() {
    if (!m_writing) {
        m_writing = true;
        const QString html = m_pendingHtml;
        WriteDocument(html);
        m_pendingHtml.clear();
    }
    m_writing = false;
}

void CMailBodyView::WriteDocument(const QString& html) {
    m_shownHtml = html;
    m_document->clear();
    m_document->setHtml(html);
}

void CMailBodyView::Clear() {
    m_document->SetCidResolver({});
    m_shownHtml.clear();
    m_document->clear();
}

bool CMailBodyView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Tab still moves on: the body is no trap for the keyboard.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                QWidget::focusNextPrevChild(key == Qt::Key_Tab);  // not from link to link
            }
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                return true;
            }
            break;
        case QEvent::ContextMenu:
            return true;
        default:
            break;
    }
    return QTextBrowser::eventFilter(watched, event);
}

QVariant CMailBodyView::loadResource(int, const QUrl&) {
    return {};
}
