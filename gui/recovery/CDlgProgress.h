#pragma once

#include <QDialog>

#include <atomic>
#include <thread>

#include "gui/controls/CWindowMessageTarget.h"

class RecoveryPage;
class GradientButton;
class CTxStaticWnd;
class QProgressBar;

enum class RunMode : int { kDisplay = 0, kSave = 1 };

// "Recovery is in progress" (form 151): the modal dialog of one run over CurrentSourcePath.
// Its worker opens the mailbox, splits it with the owner page's splitter (percentages arrive
// as WM_APP_PROGRESS) and fills the page's message list. Stop asks, then stops the split; the
// list fill that follows is not interrupted.
//
// Calling order: the page constructs it, creates its splitter with the dialog as notification
// window, exec(). The dialog closes itself with the worker's last send (WM_APP_WORK_DONE) and
// cannot be closed before it; the destructor joins the worker.
class CDlgProgress final : public QDialog, public CWindowMessageTarget {
    Q_OBJECT

public:
    enum ControlId : int {
        IDC_PROGRESS = 1017,
        IDC_STOP = 1018,
        IDC_STATUS = 1019,
        IDC_PERCENT = 1020,
        IDC_SOURCE_LABEL = 1045,
        IDC_SOURCE_PATH = 1057,
    };

    CDlgProgress(RecoveryPage* owner, RunMode mode);
    ~CDlgProgress() override;

    // What the splitter reports to: the dialog, with repeated percentages dropped on the
    // worker's side, so that a mailbox of many small messages does not wait on the GUI thread
    // once per message.
    [[nodiscard]] MessageTarget* NotificationTarget() { return &m_notifications; }
    [[nodiscard]] RunMode Mode() const { return m_mode; }
    [[nodiscard]] bool IsClosable() const { return m_closable; }
    // True when the worker could not open the mailbox.
    [[nodiscard]] bool OpenFailed() const { return m_openFailed; }
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] QString PercentText() const;
    [[nodiscard]] int ProgressValue() const;

    void reject() override;

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class CProgressFilter final : public MessageTarget {
    public:
        explicit CProgressFilter(MessageTarget* dialog) : m_dialog(dialog) {}
        intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) override;

    private:
        MessageTarget* m_dialog;
        uintptr_t m_lastPercent = UINTPTR_MAX;
    };

    void RunWorker();
    void SetStatusFromWorker(const char* text);

    RecoveryPage* m_owner;
    RunMode m_mode;
    CProgressFilter m_notifications{this};
    bool m_closable = false;
    std::atomic<bool> m_lastSend{false};
    std::atomic<bool> m_openFailed{false};
    QProgressBar* m_progress;
    CTxStaticWnd* m_status;
    GradientButton* m_stop;
    CTxStaticWnd* m_percent;
    CTxStaticWnd* m_sourceLabel;
    CTxStaticWnd* m_sourcePath;
    std::jthread m_worker;
};
