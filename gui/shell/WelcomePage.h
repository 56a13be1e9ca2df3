#pragma once

#include <QWidget>

class AppShell;
class CTxCtrlCheckBox;
class GradientButton;
class CTxStaticWnd;
class QGroupBox;
class QLabel;

// The welcome page: the product's name and description, its picture, the drive option and the
// Next button. Next leads to the recovery page, or with the drive option ticked to "Find deleted
// mail on a drive or disk image".
class WelcomePage : public QWidget {
    Q_OBJECT

public:
    WelcomePage(AppShell& shell, QWidget* parent);

    // Fonts, texts and the Back / Next / Save flags; runs once per page object.
    void SetUp();
    [[nodiscard]] bool IsDriveOptionTicked() const;

    // The product description, bullet lines included.
    [[nodiscard]] static QString DescriptionText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SelectMailboxOption();
    void SelectDriveOption();
    void GoNext();
    void FitDescription();

    AppShell& m_shell;
    bool m_initialised = false;
    QGroupBox* m_frame = nullptr;
    GradientButton* m_next = nullptr;
    CTxStaticWnd* m_title = nullptr;
    CTxCtrlCheckBox* m_driveOption = nullptr;
    CTxStaticWnd* m_description = nullptr;
    CTxStaticWnd* m_pressNext = nullptr;
    CTxStaticWnd* m_driveDescription = nullptr;
    QLabel* m_picture = nullptr;
};
