#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "gui/controls/CWindowMessageTarget.h"
#include "gui/recovery/RecoveryHooks.h"

class AppShell;
class GradientButton;
class CTxStaticWnd;
class QLabel;
class QProgressBar;
class QTableWidget;

// The saving log: runs a save on its own worker thread and shows its progress and one row per
// saved item ("Success" or "Fail"), then "Saving complete." with Open Recovered Folder and
// Import Recovered Emails.
//
// Calling order: construct with the shell (its folder commands serve the two buttons), the
// parent (the main frame), the run's output root (kept, not used) and the work to run, then
// exec(). The worker starts when the dialog is first shown and
// runs work(*this) once; work reports through AddLogRow and ProgressTarget (WM_APP_PROGRESS),
// both carried out on the GUI thread while the worker waits. The default work is
// RunSaveChecked, the ticked mailboxes of the recovery page; another save (files found on a
// drive) passes its own.
//
// The dialog refuses to close until "Saving complete.": Close stays disabled, Esc and the close
// box are ignored. Its worker reports into it through blocking calls and the save has no point
// at which it could stop half way, so closing early could only hide a save still writing. The
// worker is joined before the dialog goes away; should the dialog be destroyed while saving
// all the same, its destructor serves the worker's calls until the work has ended.
class CDlgRecoveredItems : public QDialog, public CWindowMessageTarget, public SaveLogWindow {
    Q_OBJECT

public:
    using Work = std::function<void(SaveLogWindow& log)>;

    enum ControlId : int {
        IDC_CLOSE = 1007,
        IDC_PROGRESS = 1017,
        IDC_OPEN_FOLDER = 1038,
        IDC_IMPORT = 1039,
        IDC_STATE = 1057,
        IDC_NOTICE = 1059,
        IDC_LOG = 1065,
        IDC_PERCENT = 1066,
    };
    static constexpr const char* kSuccess = "Success";
    static constexpr const char* kFail = "Fail";

    CDlgRecoveredItems(AppShell& shell, QWidget* parent, std::string outputRoot,
                       Work work = DefaultWork());
    ~CDlgRecoveredItems() override;

    [[nodiscard]] static Work DefaultWork();

    // SaveLogWindow: any thread.
    void AddLogRow(const std::string& path, bool ok) override;
    MessageTarget* ProgressTarget() override { return this; }

    // WM_APP_PROGRESS: wParam is the percent of the current item written. Answers 1.
    intptr_t OnSaveProgress(uintptr_t percent);
    // WM_APP_CONTROL_CLICK from the three buttons. Answers 1.
    intptr_t OnControlClick(int id);

    // True from the worker's end on ("Saving complete.").
    [[nodiscard]] bool IsComplete() const { return m_complete; }
    [[nodiscard]] const std::string& OutputRoot() const { return m_outputRoot; }

    void done(int result) override;

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SavingWorker();
    void OnSavingComplete();
    // Runs task on the GUI thread and returns when it has run, as a sent message would.
    void RunOnOwnerThread(const std::function<void()>& task);

    AppShell& m_shell;
    std::string m_outputRoot;
    Work m_work;
    std::atomic<bool> m_complete = false;
    QLabel* m_state = nullptr;
    CTxStaticWnd* m_percent = nullptr;
    QProgressBar* m_progress = nullptr;
    CTxStaticWnd* m_notice = nullptr;
    QTableWidget* m_log = nullptr;
    GradientButton* m_close = nullptr;
    GradientButton* m_openFolder = nullptr;
    GradientButton* m_import = nullptr;
    // Last member: joined first when the dialog goes away, while every widget still exists.
    std::jthread m_worker;
};
