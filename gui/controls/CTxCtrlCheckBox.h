#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

// A tick box drawn from pictures 159 (empty) and 160 (ticked) with its caption beside it.
// A click toggles the tick, then emits clicked (GetCheck is then the new state). SetCheck
// changes the tick without a signal.
class CTxCtrlCheckBox : public QAbstractButton {
    Q_OBJECT

public:
    explicit CTxCtrlCheckBox(QWidget* parent = nullptr);

    void SetCheck(bool ticked);
    [[nodiscard]] bool GetCheck() const { return m_ticked; }
    void SetTextFont(int pixelHeight, const QString& face, int weight, const QColor& colour);
    void SetText(const QString& caption);

    [[nodiscard]] QString Text() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ticked = false;
    QColor m_textColour = Qt::black;
    QColor m_savedTextColour = Qt::black;
    QString m_caption;
    QFont m_font;
};
