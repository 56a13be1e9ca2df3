/*
 * Checks the shared settings store through its static interface. A value that is set reads back
 * unchanged. While another thread keeps swapping two long values into the last output folder, a
 * reader only ever sees the empty value or one of the two whole values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "gui/shell/SharedSettings.h"

namespace {

TEST(SharedSettings, ValuesRoundTrip) {
    SharedSettings::SetCurrentRelativePath("Mail/Local Folders/Inbox");
    EXPECT_EQ(SharedSettings::GetCurrentRelativePath(), "Mail/Local Folders/Inbox");
    // Resets the path so later tests in the same process start from empty.
    SharedSettings::SetCurrentRelativePath("");
}

TEST(SharedSettings, LastOutputFolderIsNeverSeenHalfWritten) {
    const std::string a(300, 'a');
    const std::string b(500, 'b');
    SharedSettings::SetLastOutputFolder("");  // an earlier test in this process may have set it
    std::jthread writer([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            SharedSettings::SetLastOutputFolder(a);
            SharedSettings::SetLastOutputFolder(b);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const std::string seen = SharedSettings::GetLastOutputFolder();
        // The values differ in length and letter (300 'a', 500 'b'), so a read that mixed two
        // writes would match neither and fail here.
        ASSERT_TRUE(seen.empty() || seen == a || seen == b);
    }
    writer.request_stop();
    writer.join();
    SharedSettings::SetLastOutputFolder("");
}

}  // namespace
