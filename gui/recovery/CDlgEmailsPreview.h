#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

#include "gui/controls/CWindowMessageTarget.h"

class QProgressBar;

// "Preview is in progress...": a small modal dialog with a marquee bar whose worker runs one
// preview step. Calling order: construct with the step, exec(); the dialog starts the worker
// when it is first shown and closes itself with the worker's last send. It cannot be closed
// while the worker runs (the worker may be waiting on this thread), and the destructor joins
// the worker.
class CDlgEmailsPreview final : public QDialog, public CWindowMessageTarget {
    Q_OBJECT

public:
    static constexpr int kProgressId = 1017;

    CDlgEmailsPreview(std::function<void()> step, QWidget* parent = nullptr);
    ~CDlgEmailsPreview() override;

    [[nodiscard]] bool IsBusy() const { return m_busy.load(); }

    void reject() override;

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_step;
    std::atomic<bool> m_busy{false};
    QProgressBar* m_progress;
    std::jthread m_worker;
};
