#include "gui/shell/WelcomePage.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/shell/AppShell.h"

namespace {

const QColor kDarkBlue(3, 31, 105);

}  // namespace

WelcomePage::WelcomePage(AppShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell) {
    setObjectName("welcomePage");

    m_picture = new QLabel(this);
    m_picture->setObjectName("welcomePicture");
    m_picture->setPixmap(QPixmap::fromImage(LoadPicture(184)));
    m_picture->setGeometry(48, 52, 300, 300);

    m_title = new CTxStaticWnd(this);
    m_title->setObjectName("welcomeTitle");
    m_title->setGeometry(400, 40, 560, 50);

    m_description = new CTxStaticWnd(this);
    m_description->setObjectName("welcomeDescription");
    m_description->setGeometry(400, 100, 560, 300);

    m_pressNext = new CTxStaticWnd(this);
    m_pressNext->setObjectName("welcomePressNext");
    m_pressNext->setGeometry(400, 420, 560, 30);

    // The drive road's option, its description and their frame: below the press-Next line,
    // beside the Next button (FitDescription places them once the text is measured).
    m_frame = new QGroupBox(this);
    m_frame->setObjectName("welcomeDriveFrame");
    m_frame->setGeometry(390, 460, 430, 84);
    m_driveOption = new CTxCtrlCheckBox(this);
    m_driveOption->setObjectName("welcomeDriveOption");
    m_driveOption->setGeometry(398, 466, 416, 26);
    m_driveDescription = new CTxStaticWnd(this);
    m_driveDescription->setObjectName("welcomeDriveDescription");
    m_driveDescription->setGeometry(420, 494, 394, 46);

    m_next = new GradientButton(this);
    m_next->setObjectName("welcomeNext");
    m_next->setGeometry(830, 480, 130, 44);
    m_next->setFocusPolicy(Qt::StrongFocus);

    // Return presses the page's default button, Next.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_next->isEnabled()) {
                GoNext();
            }
        });
    }
    connect(m_next, &GradientButton::clicked, this, &WelcomePage::GoNext);
    connect(m_driveOption, &CTxCtrlCheckBox::clicked, this, &WelcomePage::SelectDriveOption);
}

QString WelcomePage::DescriptionText() {
    const QString bullet = QString(QChar(0x25CF)) + "  ";
    return "Brivane Mailvane recovers lost, deleted or inaccessible email messages from email "
           "database files.\n\n" +
           bullet + "Recover lost / deleted emails and attachments.\n" + bullet +
           "Recover and save many mailboxes at once.\n" + bullet +
           "Recover emails from a profile or from files you choose.\n" + bullet +
           "Preview emails before saving them.\n" + bullet +
           "Saved emails keep the folder structure of the profile.\n" + bullet +
           "Read-only, safe and easy to use.\n\n\n\n";
}

void WelcomePage::SetUp() {
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    m_frame->setFont(MakeFont(22, 400));
    m_next->SetText("Next >>");
    m_next->SetFont(18, "Segoe UI", 400);
    m_title->SetText("Brivane Mailvane");
    m_title->SetTextFont(35, "Segoe UI", 400, kDarkBlue, Qt::white);
    m_driveOption->SetText("Find deleted mail on a drive or disk image");
    m_driveOption->SetTextFont(18, "Segoe UI", 700, kDarkBlue);
    m_description->SetText(DescriptionText());
    m_description->SetTextFont(20, "Segoe UI", 100, Qt::black, Qt::white);
    m_pressNext->SetText("Press \"Next\" to continue with the email recovery.");
    m_pressNext->SetTextFont(20, "Segoe UI", 100, Qt::black, Qt::white);
    m_driveDescription->SetText(
        "Deleted mail files and messages left in the free space, read without writing to the "
        "drive.");
    m_driveDescription->SetTextFont(15, "Segoe UI", 100, Qt::black, Qt::white);
    FitDescription();

    m_next->Enable(false);
    m_shell.SetBackEnabled(false);
    m_shell.SetSaveEnabled(false);
    SelectMailboxOption();
    m_next->setFocus();
}

void WelcomePage::FitDescription() {
    // Measured in the face actually used: the substitute fonts are taller than the designed
    // one, and the last bullet must not be cut. The press-Next line follows the text down.
    const QFontMetrics metrics(m_description->TextFont());
    const int width = m_description->width();
    const int needed =
        metrics
            .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, DescriptionText().trimmed())
            .height() +
        metrics.lineSpacing();
    m_description->resize(width, std::max(m_description->height(), needed));
    const int below = m_description->geometry().top() + needed;
    m_pressNext->move(m_pressNext->x(), std::max(m_pressNext->y(), below));
    m_pressNext->resize(
        m_pressNext->width(),
        std::max(m_pressNext->height(), QFontMetrics(m_pressNext->TextFont()).lineSpacing() + 4));
    // The drive option follows the press-Next line down, and stays beside the Next button.
    const int frameTop = std::max(m_frame->y(), m_pressNext->geometry().bottom() + 6);
    const int shift = frameTop - m_frame->y();
    for (QWidget* part : {static_cast<QWidget*>(m_frame), static_cast<QWidget*>(m_driveOption),
                          static_cast<QWidget*>(m_driveDescription)}) {
        part->move(part->x(), part->y() + shift);
    }
}

bool WelcomePage::IsDriveOptionTicked() const {
    return m_driveOption->GetCheck();
}

void WelcomePage::SelectMailboxOption() {
    m_shell.SetNextEnabled(true);
    m_driveOption->SetCheck(false);
    m_next->Enable(true);
}

void WelcomePage::SelectDriveOption() {
    // The click has toggled the tick: ticked off again, Next leads to the mailboxes.
    if (!m_driveOption->GetCheck()) {
        SelectMailboxOption();
        return;
    }
    m_shell.SetNextEnabled(true);
    m_driveOption->SetCheck(true);
    m_next->Enable(true);
}

void WelcomePage::GoNext() {
    // The host deletes this page: nothing of it may be touched afterwards.
    m_shell.ShowPage(IsDriveOptionTicked() ? PageId::DiskRecovery : PageId::Recovery);
}

void WelcomePage::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
