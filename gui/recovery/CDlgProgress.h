#pragma once

#include <QDialog>

class GradientButton;
class MailboxRunJob;
class CTxStaticWnd;
class QProgressBar;

// "Recovery is in progress": the modal dialog over one MailboxRunJob (split, then list). It
// shows the mailbox's path, one bar for the split and the listing together (by bytes), the
// messages listed so far and what the job is doing. Stop stops at once, asking nothing (the
// worker never runs on behind an open question): the split, whose messages found so far are
// then listed, or the listing (the rows so far stay).
//
// Calling order: the page makes the job (and takes its rows), constructs the dialog over it,
// exec(). The dialog starts the job when first shown, closes itself on the job's finished
// signal and cannot be closed before it. The job stays the page's.
class CDlgProgress final : public QDialog {
    Q_OBJECT

public:
    CDlgProgress(MailboxRunJob& job, QWidget* parent);
    ~CDlgProgress() override;

    [[nodiscard]] bool IsClosable() const { return m_closable; }
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] QString PercentText() const;
    [[nodiscard]] int ProgressValue() const;
    // "1,234 messages listed"; empty before the listing.
    [[nodiscard]] QString CountText() const;
    // Stop: stops the split, or the listing (after a stopped split too).
    void OnStop();
    [[nodiscard]] GradientButton* StopButton() const { return m_stop; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgress();
    void OnJobFinished();

    MailboxRunJob& m_job;
    bool m_started = false;
    bool m_closable = false;
    QProgressBar* m_progress;
    CTxStaticWnd* m_status;
    GradientButton* m_stop;
    CTxStaticWnd* m_percent;
    CTxStaticWnd* m_sourceLabel;
    CTxStaticWnd* m_sourcePath;
    CTxStaticWnd* m_count;
};
