#include "gui/controls/CXHyperLink.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "gui/controls/ControlFonts.h"
#include "gui/desktop/CShellOpen.h"

CXHyperLink::CXHyperLink(QWidget* parent)
    : QWidget(parent), m_normalFont(MakeFont(18, 400)), m_underlineFont(m_normalFont) {
    m_underlineFont.setUnderline(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CXHyperLink::SetURL(const QString& address) {
    m_url = address;
    setToolTip(address);
    if (m_text.isEmpty()) {
        m_text = address;
    }
    FitToText();
    update();
}

void CXHyperLink::SetText(const QString& text) {
    m_text = text.isEmpty() ? m_url : text;
    if (m_url.isEmpty()) {
        m_url = text;
        setToolTip(text);
    }
    setAccessibleName(m_text);
    FitToText();
    update();
}

void CXHyperLink::SetColours(const QColor& link, const QColor& visited, const QColor& hover,
                             const QColor& background) {
    m_linkColour = link;
    m_visitedColour = visited;
    m_hoverColour = hover;
    m_background = background;
    update();
}

void CXHyperLink::SetUnderline(Underline mode) {
    m_underline = mode;
    update();
}

void CXHyperLink::SetVisited(bool visited) {
    m_visited = visited;
    update();
}

void CXHyperLink::SetAutoSize(bool fitToText) {
    m_fitToText = fitToText;
    FitToText();
}

void CXHyperLink::SetAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    FitToText();
    update();
}

QColor CXHyperLink::CurrentColour() const {
    if (m_overControl) {
        return m_hoverColour;
    }
    return m_visited ? m_visitedColour : m_linkColour;
}

bool CXHyperLink::IsUnderlined() const {
    return m_underline == Underline::Always || (m_underline == Underline::Hover && m_overControl);
}

void CXHyperLink::FitToText() {
    if (!m_fitToText || m_text.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(m_underlineFont);
    const QSize size(metrics.horizontalAdvance(m_text) + 2, std::max(height(), metrics.height()));
    QRect r = geometry();
    if (m_alignment & Qt::AlignRight) {
        r.setLeft(r.right() + 1 - size.width());
    } else if (m_alignment & Qt::AlignHCenter) {
        const int centre = r.center().x();
        r.setLeft(centre - size.width() / 2);
        r.setWidth(size.width());
    } else {
        r.setWidth(size.width());
    }
    r.setHeight(size.height());
    setGeometry(r);
}

void CXHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(),
                     m_background.isValid() ? m_background : palette().color(QPalette::Window));
    painter.setFont(IsUnderlined() ? m_underlineFont : m_normalFont);
    painter.setPen(CurrentColour());
    painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_text);
}

void CXHyperLink::enterEvent(QEnterEvent* event) {
    m_overControl = true;
    update();
    QWidget::enterEvent(event);
}

void CXHyperLink::leaveEvent(QEvent* event) {
    m_overControl = false;
    update();
    QWidget::leaveEvent(event);
}

void CXHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_overControl = false;
    if (m_openOnClick) {
        CShellOpen desktop;
        if ((m_opener != nullptr ? *m_opener : desktop).Open(m_url)) {
            m_visited = true;
        } else {
            QApplication::beep();
        }
    }
    update();
    emit clicked();
}
