#include "gui/recovery/CDlgEmailsPreview.h"

#include <QCloseEvent>
#include <QProgressBar>

#include "engine/base/WindowMessages.h"

namespace {

// The worker's last message: the dialog may close now.
constexpr int kWmClose = 0x0010;

}  // namespace

CDlgEmailsPreview::CDlgEmailsPreview(std::function<void()> step, QWidget* parent)
    : QDialog(parent),
      CWindowMessageTarget(this),
      m_step(std::move(step)),
      m_progress(new QProgressBar(this)) {
    setObjectName("dlgEmailsPreview");
    setWindowTitle("Preview is in progress...");
    setModal(true);
    setFixedSize(279, 44);
    m_progress->setObjectName("previewProgress");
    m_progress->setProperty("controlId", kProgressId);
    m_progress->setGeometry(10, 11, 258, 21);
    m_progress->setTextVisible(false);
    // A range of 0..0 is Qt's marquee.
    m_progress->setRange(0, 0);
}

CDlgEmailsPreview::~CDlgEmailsPreview() {
    // The worker's last send has been handled before the dialog can close; nothing it does
    // after that waits on this thread.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDlgEmailsPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_worker.joinable() || m_busy) {
        return;
    }
    m_busy = true;
    m_worker = std::jthread([this] {
        if (m_step) {
            m_step();
        }
        // busy is cleared by the handler of this send, on the dialog's thread: a close
        // request must not end the dialog while this send is still on its way.
        Send(kWmClose, 0, 0);
    });
}

intptr_t CDlgEmailsPreview::HandleMessage(int code, uintptr_t, intptr_t) {
    if (code == kWmClose) {
        m_busy = false;
        reject();
        return 1;
    }
    return 0;
}

void CDlgEmailsPreview::reject() {
    if (!m_busy) {
        QDialog::reject();
    }
}

void CDlgEmailsPreview::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
