#pragma once

#include <QWidget>

#include <array>

#include "gui/controls/CTxButton.h"

// The banner across the top of the main window: picture 150 with the Back, Next, Save and
// Help Manual picture buttons at x = 10, 85, 160, 235 (y = height / 2 - 35). Each button's
// click is a signal of its own, which the main window connects to its command.
class CTxHeaderCtrl : public QWidget {
    Q_OBJECT

public:
    // The buttons, left to right.
    enum class Command { Back, Next, Save, Help };

    explicit CTxHeaderCtrl(QWidget* parent);

    [[nodiscard]] CTxButton* Button(Command command) const {
        return m_buttons[static_cast<size_t>(command)];
    }

signals:
    void backClicked();
    void nextClicked();
    void saveClicked();
    void helpClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_height = 100;
    std::array<CTxButton*, 4> m_buttons{};
};
