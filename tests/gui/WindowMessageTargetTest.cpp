#include <gtest/gtest.h>

#include <QWidget>

#include "gui/controls/CWindowMessageTarget.h"
#include "gui/controls/WindowMessages.h"

namespace {

TEST(WindowMessageTarget, ASendOnTheOwnerThreadIsHandledDirectly) {
    QWidget owner;
    int calls = 0;
    CCallbackTarget target(&owner, [&](int, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
    EXPECT_EQ(target.Send(WM_APP_CLEAR_TREE, 0, 0), 1);
}

}  // namespace
