#pragma once

#include <QAbstractButton>

// What the owner-drawn buttons share: the enabled flag that picks the drawing,
// hover tracking (set on the first enter or move while enabled, cleared on leave or disable).
// A click is QAbstractButton's clicked signal. Subclasses draw, and draw a focus frame while
// focused. Space, Return and Enter press a focused button.
class CTxHoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CTxHoverButton(QWidget* parent);

    void Enable(bool enable);

    [[nodiscard]] bool IsHover() const { return m_hover; }

protected:
    [[nodiscard]] bool IsEnabledLook() const { return m_enabled; }

    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartHover();

    bool m_hover = false;
    bool m_tracking = false;
    bool m_enabled = true;
};
