#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

// The busy animation of the search: twelve spokes turning while Start() is in effect,
// nothing drawn while stopped. Transparent over its parent.
class CTxSpinner : public QWidget {
    Q_OBJECT

public:
    explicit CTxSpinner(QWidget* parent = nullptr);

    void Start();
    void Stop();
    [[nodiscard]] bool IsRunning() const { return m_timer.isActive(); }
    void SetColour(const QColor& colour);
    // The spoke drawn darkest, 0..11; advances every 80 ms while running.
    [[nodiscard]] int Step() const { return m_step; }
    void SetStep(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    QColor m_colour{10, 90, 156};
    int m_step = 0;
};
