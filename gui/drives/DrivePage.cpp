#include "gui/drives/DrivePage.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/drives/CDlgCollectDrives.h"
#include "gui/drives/FillDriveTree.h"
#include "gui/drives/PageLayout.h"
#include "gui/shell/AppShell.h"

DrivePage::DrivePage(AppShell& shell, QWidget* parent, DriveInventorySource inventory)
    : QWidget(parent), m_shell(shell), m_inventory(std::move(inventory)) {
    setObjectName("drivePage");
    resize(1000, 600);

    m_frame = new QGroupBox("Select drive to recover DBX file", this);
    m_frame->setObjectName("driveFrame");
    m_frame->setGeometry(DialogUnits(QRect(8, 8, 660, 302)));
    m_buttonFrame = new QGroupBox(this);
    m_buttonFrame->setGeometry(DialogUnits(QRect(0, 306, 677, 66)));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("driveTree");
    m_tree->setGeometry(DialogUnits(QRect(17, 28, 641, 182)));

    m_notice = new CTxStaticWnd(this);
    m_notice->setObjectName("driveNotice");
    m_notice->setGeometry(DialogUnits(QRect(17, 221, 451, 81)));

    m_refresh = new GradientButton(this);
    m_refresh->setObjectName("driveRefresh");
    m_refresh->setGeometry(DialogUnits(QRect(570, 214, 90, 21)));
    m_back = new GradientButton(this);
    m_back->setObjectName("driveBack");
    m_back->setGeometry(DialogUnits(QRect(503, 319, 79, 24)));
    m_next = new GradientButton(this);
    m_next->setObjectName("driveNext");
    m_next->setGeometry(DialogUnits(QRect(589, 318, 79, 24)));

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });
    // The host deletes this page on a page switch: nothing of it may be touched afterwards.
    connect(m_next, &GradientButton::clicked, this,
            [this] { m_shell.ShowPage(PageId::FoundFiles); });
    connect(m_back, &GradientButton::clicked, this, [this] { m_shell.ShowPage(PageId::Welcome); });
    connect(m_refresh, &GradientButton::clicked, this, &DrivePage::RunInventory);
}

DrivePage::~DrivePage() {
    // The rows point at the entries: they go first.
    m_tree->clear();
}

QString DrivePage::NoticeText() {
    return "Please select the drive from the list. You can either select a complete drive or a "
           "logical drive to recover file. In case your drive is not listed, press REFRESH "
           "DRIVES button, else make sure your drive is connected properly to this PC.\n\n"
           "Please Note: Windows may take some time to identify any removable storage that you "
           "plug-in, else you may restart your Windows to ensure all drives are connected and "
           "are available.";
}

void DrivePage::Start() {
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    m_images = {QIcon(QPixmap::fromImage(LoadPicture(130))),
                QIcon(QPixmap::fromImage(LoadPicture(131)))};
    m_frame->setFont(MakeFont(22, 700));

    SetUpDriveTree(*m_tree, MakeFont(16, 700), m_tree->contentsRect().width());

    m_next->SetText("Next >>");
    m_next->SetFont(18, "Segoe UI", 700);
    m_back->SetText("<< Back");
    m_back->SetFont(18, "Segoe UI", 700);
    m_refresh->SetText("Refresh drives");
    m_refresh->SetFont(18, "Segoe UI", 700);
    // The caption is wider than the form's button in the substituted face: the button grows to
    // the left, and the notice ends before it.
    const int captionWidth = QFontMetrics(MakeFont(18, 700)).horizontalAdvance("Refresh drives");
    m_refresh->setGeometry(GradientButton::WidenedRect(m_refresh->geometry(), captionWidth, true));

    EnableNext(false);
    m_shell.SetBackEnabled(true);

    // The form's notice box holds only half of the notice at 20 pixels: the notice takes the
    // free width up to the Refresh button and the height down to the buttons' frame, in a
    // 17-pixel face, so that it is read whole.
    QRect notice = DialogUnits(QRect(17, 213, 451, 92));
    notice.setRight(m_refresh->geometry().left() - 12);
    m_notice->setGeometry(notice);
    m_notice->SetTextFont(17, "Segoe UI", 100, Qt::black, Qt::white);
    m_notice->SetText(NoticeText());

    // The inventory dialog opens over the page once it is on show.
    QTimer::singleShot(0, this, &DrivePage::RunInventory);
}

void DrivePage::RunInventory() {
    // The rows go: until the user picks one of the new rows there is no row to go on with.
    EnableNext(false);
    ClearDriveTree(*m_tree, m_entries);
    CDlgCollectDrives dialog(this, m_inventory);
    dialog.exec();
    FillDriveTree(*m_tree, dialog.Rows(), m_entries, m_images);
    ++m_inventoryRuns;
}

void DrivePage::EnableNext(bool enable) {
    m_next->Enable(enable);
    m_shell.SetNextEnabled(enable);
}

void DrivePage::OnSelectionChanged(QTreeWidgetItem* current) {
    const DriveListEntry* entry = DriveEntryOf(current);
    if (entry == nullptr) {
        EnableNext(false);
        return;
    }
    EnableNext(true);
    emit driveChosen({{entry->name, entry->size}, current->text(0).toStdString()});
}

void DrivePage::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
