#pragma once

#include <QTimer>
#include <QWidget>

// The busy sign of the search dialog: a ring of dots whose bright head turns while a search
// runs. Transparent around the dots; Stop leaves it still.
class CSearchAnimation : public QWidget {
    Q_OBJECT

public:
    explicit CSearchAnimation(QWidget* parent = nullptr);

    void Play();
    void Stop();
    [[nodiscard]] bool IsPlaying() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kDots = 12;
    QTimer m_timer;
    int m_head = 0;
};
