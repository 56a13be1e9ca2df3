/*
 * Shows a pale yellow bar saying how many remote items were blocked, with a checkable button that
 * unfolds a read-only list of their addresses. SetAddresses resets the bar to folded and hides it
 * when the list is empty; SetUnfolded sizes the list and emits heightChanged so the owner can lay
 * its panes out again.
 */
#include "gui/recovery/RemoteContentBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kListLines = 6;

}  // namespace

RemoteContentBar::RemoteContentBar(QWidget* parent)
    : QWidget(parent),
      m_text(new QLabel(this)),
      m_show(new QToolButton(this)),
      m_list(new QPlainTextEdit(this)) {
    setObjectName("remoteContentBar");
    setAutoFillBackground(true);
    QPalette pale = palette();
    pale.setColor(QPalette::Window, QColor(255, 248, 208));
    pale.setColor(QPalette::WindowText, Qt::black);
    setPalette(pale);
    m_text->setObjectName("remoteContentText");
    m_show->setObjectName("remoteContentShow");
    m_show->setCheckable(true);
    m_show->setAutoRaise(false);
    m_list->setObjectName("remoteContentAddresses");
    m_list->setReadOnly(true);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_list->hide();
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_text, 1);
    line->addWidget(m_show);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 3, 8, 3);
    column->setSpacing(3);
    column->addLayout(line);
    column->addWidget(m_list);
    connect(m_show, &QToolButton::toggled, this, &RemoteContentBar::SetUnfolded);
    hide();
}

void RemoteContentBar::SetAddresses(const QStringList& addresses) {
    m_addresses = addresses;
    // Visibility before the change: heightChanged is emitted when the bar was shown or is about to
    // be, so an empty list for an already hidden bar emits nothing here; SetUnfolded itself always
    // emits once more.
    const bool had = isVisibleTo(parentWidget());
    m_show->setChecked(false);
    SetUnfolded(false);
    m_text->setText(QString("Remote content was blocked (%1).")
                        .arg(addresses.size() == 1 ? QString("1 item")
                                                   : QString("%1 items").arg(addresses.size())));
    m_list->setPlainText(addresses.join('\n'));
    setVisible(!addresses.isEmpty());
    if (had || !addresses.isEmpty()) {
        emit heightChanged();
    }
}

QString RemoteContentBar::Text() const {
    return m_text->text();
}

bool RemoteContentBar::AddressesShown() const {
    return !m_list->isHidden();
}

void RemoteContentBar::SetUnfolded(bool on) {
    m_show->setText(on ? "Hide Addresses" : "Show Addresses");
    // The list height is clamped to 1..6 lines, with a scroll bar only past six: 9 addresses give
    // 6 lines that scroll, none gives 1 line.
    const int lines = std::clamp(static_cast<int>(m_addresses.size()), 1, kListLines);
    m_list->setVerticalScrollBarPolicy(m_addresses.size() > kListLines ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
    m_list->setFixedHeight(lines * m_list->fontMetrics().lineSpacing() + 2 * m_list->frameWidth() +
                           8);
    m_list->setVisible(on);
    adjustSize();
    emit heightChanged();
}
