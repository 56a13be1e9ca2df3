#include "gui/drives/CDlgCollectDrives.h"

#include <QCloseEvent>
#include <QProgressBar>

#include "gui/drives/InventoryJob.h"
#include "gui/drives/PageLayout.h"

CDlgCollectDrives::CDlgCollectDrives(QWidget* parent, DriveInventorySource source)
    : QDialog(parent), m_source(std::move(source)) {
    setObjectName("collectDrivesDialog");
    setWindowTitle("Wait...Analysing drives");
    // A caption without a close box: the dialog closes itself when the inventory is done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(DialogUnits(QRect(0, 0, 186, 27)).size());
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("collectDrivesProgress");
    m_progress->setGeometry(DialogUnits(QRect(7, 7, 172, 13)));
    m_progress->setTextVisible(false);
    // A range of 0..0 is Qt's marquee: the bar moves on its own while the inventory runs.
    m_progress->setRange(0, 0);
}

// Joins the inventory's worker (at once, unless the dialog is torn down from outside while the
// inventory still reads).
CDlgCollectDrives::~CDlgCollectDrives() = default;

void CDlgCollectDrives::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_job != nullptr) {
        return;
    }
    m_busy = true;
    m_job = std::make_unique<InventoryJob>(m_source);
    connect(m_job.get(), &InventoryJob::finished, this, &CDlgCollectDrives::OnInventoryDone);
    m_job->Start();
}

void CDlgCollectDrives::OnInventoryDone() {
    m_rows = m_job->TakeRows();
    m_busy = false;
    reject();
}

void CDlgCollectDrives::reject() {
    if (IsBusy()) {
        return;
    }
    QDialog::reject();
}

void CDlgCollectDrives::closeEvent(QCloseEvent* event) {
    if (IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
