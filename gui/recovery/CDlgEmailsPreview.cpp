#include "gui/recovery/CDlgEmailsPreview.h"

#include <QCloseEvent>
#include <QProgressBar>

#include "gui/jobs/WorkerJob.h"

CDlgEmailsPreview::CDlgEmailsPreview(WorkerJob& job, QWidget* parent)
    : QDialog(parent), m_job(job), m_progress(new QProgressBar(this)) {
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
    connect(&m_job, &WorkerJob::finished, this, [this] {
        m_busy = false;
        reject();
    });
}

CDlgEmailsPreview::~CDlgEmailsPreview() = default;

void CDlgEmailsPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    m_busy = true;
    m_job.Start();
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
