#pragma once

#include <QDialog>

class QProgressBar;
class WorkerJob;

// "Preview is in progress...": a small modal dialog with a marquee bar over one job. Calling
// order: construct with the job, exec(); the dialog starts the job when it is first shown and
// closes itself on the job's finished signal. It cannot be closed while the job runs. The job
// stays the caller's.
class CDlgEmailsPreview final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kProgressId = 1017;

    explicit CDlgEmailsPreview(WorkerJob& job, QWidget* parent = nullptr);
    ~CDlgEmailsPreview() override;

    [[nodiscard]] bool IsBusy() const { return m_busy; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WorkerJob& m_job;
    bool m_started = false;
    bool m_busy = false;
    QProgressBar* m_progress;
};
