#include "gui/controls/ControlClicks.h"

#include <QWidget>

#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxHoverButton.h"

void ConnectControlClicks(QWidget* owner, const std::function<void(int id)>& onClick) {
    for (CTxHoverButton* button : owner->findChildren<CTxHoverButton*>()) {
        QObject::connect(button, &CTxHoverButton::clicked, owner,
                         [button, onClick] { onClick(button->ControlId()); });
    }
    for (CTxCtrlCheckBox* box : owner->findChildren<CTxCtrlCheckBox*>()) {
        QObject::connect(box, &CTxCtrlCheckBox::clicked, owner,
                         [box, onClick] { onClick(box->ControlId()); });
    }
}
