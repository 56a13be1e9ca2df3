#include "gui/controls/CTxCtrlCheckBox.h"

#include <QPainter>

#include "gui/controls/ControlFonts.h"
#include "gui/controls/Pictures.h"

CTxCtrlCheckBox::CTxCtrlCheckBox(QWidget* parent) : QAbstractButton(parent), m_font(font()) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_ticked = !m_ticked;
        update();
    });
}

void CTxCtrlCheckBox::SetCheck(bool ticked) {
    m_ticked = ticked;
    update();
}

void CTxCtrlCheckBox::SetTextFont(int pixelHeight, const QString& face, int weight,
                                  const QColor& colour) {
    m_font = MakeFont(pixelHeight, face, weight);
    m_textColour = m_savedTextColour = colour;
    update();
}

void CTxCtrlCheckBox::SetText(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void CTxCtrlCheckBox::paintEvent(QPaintEvent*) {
    const QImage picture = LoadPicture(m_ticked ? 160 : 159);
    if (picture.isNull()) {
        return;
    }
    QPainter painter(this);
    const QRect r = rect();
    painter.drawImage(r.left(), r.height() / 2 - picture.height() / 2, picture);
    painter.setPen(m_textColour);
    painter.setFont(m_font);
    const QRect textRect(r.left() + picture.width() + 2, r.top(), r.width() - picture.width() - 2,
                         r.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     " " + m_caption + " ");
    if (hasFocus()) {
        // The keyboard's place: a dotted frame around the caption, as classic check boxes show.
        const QRect caption = painter.boundingRect(
            textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, " " + m_caption + " ");
        painter.setPen(QPen(m_textColour, 1, Qt::DotLine));
        painter.drawRect(caption.adjusted(0, 0, -1, -1));
    }
}
