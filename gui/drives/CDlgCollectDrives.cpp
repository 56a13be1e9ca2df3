#include "gui/drives/CDlgCollectDrives.h"

#include <QCloseEvent>
#include <QProgressBar>

#include <mutex>

#include "engine/drives/DriveTreeRows.h"
#include "gui/drives/CRecoverDriveDlg.h"
#include "gui/drives/FillDriveTree.h"
#include "gui/drives/PageLayout.h"

namespace {

std::mutex g_sourceLock;
DriveInventorySource g_source;

}  // namespace

CDlgCollectDrives::CDlgCollectDrives(CRecoverDriveDlg* page)
    : QDialog(page), CWindowMessageTarget(this), m_page(page) {
    setObjectName("collectDrivesDialog");
    setWindowTitle("Wait...Analysing drives");
    // A caption without a close box: the worker closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(DialogUnits(QRect(0, 0, 186, 27)).size());
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("collectDrivesProgress");
    m_progress->setGeometry(DialogUnits(QRect(7, 7, 172, 13)));
    m_progress->setTextVisible(false);
    // A range of 0..0 is Qt's marquee: the bar moves on its own while the worker runs.
    m_progress->setRange(0, 0);
}

CDlgCollectDrives::~CDlgCollectDrives() {
    // The worker's last act was the close send, which this thread has answered: it is not
    // waiting on this thread any more, so the join cannot block for long.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDlgCollectDrives::SetInventorySource(DriveInventorySource source) {
    std::lock_guard guard(g_sourceLock);
    g_source = std::move(source);
}

DriveInventorySource CDlgCollectDrives::InventorySource() {
    std::lock_guard guard(g_sourceLock);
    return g_source;
}

void CDlgCollectDrives::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    m_busy.store(false, std::memory_order_relaxed);
    m_worker = std::jthread([this] {
        m_busy.store(true, std::memory_order_relaxed);
        FillDriveTree();
        m_busy.store(false, std::memory_order_relaxed);
        Send(kClose, 0, 0);
    });
}

void CDlgCollectDrives::FillDriveTree() {
    Send(kClearTree, 0, 0);
    const std::vector<DriveTreeRow> rows = BuildDriveTreeRows(CollectDrives(InventorySource()));
    Send(kFillTree, 0, reinterpret_cast<intptr_t>(&rows));
}

intptr_t CDlgCollectDrives::HandleMessage(int code, uintptr_t, intptr_t lParam) {
    switch (code) {
        case kClearTree:
            ClearDriveTree(*m_page->Tree(), m_page->Entries());
            return 1;
        case kFillTree:
            ::FillDriveTree(*m_page->Tree(),
                            *reinterpret_cast<const std::vector<DriveTreeRow>*>(lParam),
                            m_page->Entries(), m_page->Images());
            return 1;
        case kClose:
            reject();
            return 1;
        default:
            return 0;
    }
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
