#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "gui/recovery/SaveJob.h"

class AppShell;
class GradientButton;
class CTxStaticWnd;
class QLabel;
class QProgressBar;
class QTableWidget;

// The saving log: runs a SaveJob and shows its progress (the item being saved, time left) and
// one row per saved item in the columns Result ("Success", "Rebuilt", "Skipped", "Fail" or
// "Stopped"), Mailbox, Output folder and Reason (each cell's whole text as its tooltip), the
// totals line below it, then "Saving complete." or "Stopped by the user.", and Open Recovered
// Folder and Import Recovered Emails. Laid out to grow with the window; the columns can be resized.
//
// Calling order: construct with the shell (its folder commands serve the two buttons), the
// parent (the main frame), the run's output root and the job, then exec(). The job starts when
// the dialog is first shown; its reports arrive queued. Stop asks the job to end between
// messages; what was saved stays.
//
// Close stays disabled until the job has finished, and Esc and the close box are ignored until
// then, so that the dialog never hides a save still writing. The job is destroyed (and joined)
// with the dialog.
class SavingLogDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kSuccess = "Success";
    static constexpr const char* kFail = "Fail";
    static constexpr const char* kStopped = "Stopped";
    // A ticked folder whose messages only its index remembers: nothing written, nothing failed.
    static constexpr const char* kSkipped = "Skipped";
    enum Column : int { kResultColumn, kMailboxColumn, kOutputColumn, kReasonColumn, kColumns };

    SavingLogDialog(AppShell& shell, QWidget* parent, std::string outputRoot,
                    std::unique_ptr<SaveJob> job);
    ~SavingLogDialog() override;

    // The buttons: Close ends the dialog; Stop asks the job to end between messages; Open
    // Recovered Folder and Import Recovered Emails act once the save has ended.
    void OnClose();
    void OnStop();
    void OnOpenFolder();
    void OnImport();

    // True from the job's end on.
    [[nodiscard]] bool IsComplete() const { return m_complete; }
    [[nodiscard]] const std::string& OutputRoot() const { return m_outputRoot; }
    // What the save did, as shown at its end ("Saved 9 of 10 mailboxes, 1,234 messages").
    [[nodiscard]] QString TotalsText() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddRows();
    void ShowProgress();
    void OnSavingComplete();
    void FitColumns();

    AppShell& m_shell;
    std::string m_outputRoot;
    std::unique_ptr<SaveJob> m_job;
    bool m_started = false;
    bool m_complete = false;
    int m_saved = 0;
    uint64_t m_messages = 0;
    uint64_t m_deleted = 0;
    uint64_t m_rebuilt = 0;  // of m_messages, those rebuilt from the search database
    int m_rebuiltRows = 0;   // rows of messages rebuilt beside a saved mailbox
    int m_nothingRows = 0;   // rows of folders with nothing to save
    uint64_t m_warned = 0;
    QLabel* m_state = nullptr;
    CTxStaticWnd* m_percent = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_notice = nullptr;
    QTableWidget* m_log = nullptr;
    QLabel* m_totals = nullptr;
    GradientButton* m_close = nullptr;
    GradientButton* m_stop = nullptr;
    GradientButton* m_openFolder = nullptr;
    GradientButton* m_import = nullptr;
    // The widest text of each column so far, in pixels; the columns are fitted to them until
    // the user sizes one.
    int m_widest[kColumns] = {};
    bool m_fitting = false;
    bool m_sizedByUser = false;
};
