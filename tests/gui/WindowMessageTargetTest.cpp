#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "gui/controls/CWindowMessageTarget.h"
#include "gui/controls/WindowMessages.h"

namespace {

TEST(WindowMessageTarget, ASendFromAWorkerRunsOnTheOwnerThreadAndWaits) {
    QWidget owner;
    QThread* handledOn = nullptr;
    CCallbackTarget target(&owner, [&](int code, uintptr_t wParam, intptr_t) -> intptr_t {
        handledOn = QThread::currentThread();
        return code == WM_APP_PROGRESS ? static_cast<intptr_t>(wParam) + 1 : 0;
    });
    std::atomic<intptr_t> answer{0};
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        answer = target.Send(WM_APP_PROGRESS, 41, 0);
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(handledOn, owner.thread());
}

TEST(WindowMessageTarget, ASendOnTheOwnerThreadIsHandledDirectly) {
    QWidget owner;
    int calls = 0;
    CCallbackTarget target(&owner, [&](int, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
    EXPECT_EQ(target.Send(WM_APP_CLEAR_TREE, 0, 0), 1);
}

}  // namespace
