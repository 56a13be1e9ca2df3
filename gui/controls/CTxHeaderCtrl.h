#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "gui/controls/CTxButton.h"

// The banner across the top of the main window: picture 150 with the Back, Next, Save and
// Help Manual picture buttons at x = 10, 85, 160, 235 (y = height / 2 - 35). Clicks of its
// buttons go to the command handler with the command id (Back, Next, Save, Help Manual); the
// main frame installs that handler.
class CTxHeaderCtrl : public QWidget {
    Q_OBJECT

public:
    using CommandHandler = std::function<void(int commandId)>;

    explicit CTxHeaderCtrl(QWidget* parent);

    void SetCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
    // The picture button carrying a command id, or nullptr.
    [[nodiscard]] CTxButton* Button(int commandId) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_height = 100;
    std::array<CTxButton*, 4> m_buttons{};
    CommandHandler m_handler;
};
