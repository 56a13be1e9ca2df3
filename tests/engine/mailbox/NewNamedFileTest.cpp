#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/mailbox/NewNamedFile.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;
using testing_support::ReadFile;

namespace {

// Files named by a sender are made safe, numbered before their extension when the name is
// taken, and never written through anything that was there.
TEST(NewNamedFile, NumbersTakenNamesAndReplacesNothing) {
    CTempDir dir;
    dir.Write("taken.pdf", "theirs");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.Path().string()));
    struct Case {
        const char* name;
        const char* bytes;
        const char* savedAs;
    };
    for (const Case& c :
         {Case{"taken.pdf", "one", "taken (2).pdf"}, Case{"taken.pdf", "two", "taken (3).pdf"},
          Case{"../../etc/README", "up", "README"}, Case{"README", "again", "README (2)"},
          Case{"", "nameless", "attachment"}}) {
        std::string savedAs;
        std::string reason;
        ASSERT_TRUE(WriteNewNamedFile(folder, c.name, c.bytes, savedAs, reason)) << reason;
        EXPECT_EQ(savedAs, c.savedAs);
        EXPECT_EQ(ReadFile((dir.Path() / savedAs).string()), c.bytes) << savedAs;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / (savedAs + ".part")));
    }
    EXPECT_EQ(ReadFile((dir.Path() / "taken.pdf").string()), "theirs");

#ifndef _WIN32  // Windows keeps an open folder from being removed
    OutputFolder gone;
    ASSERT_TRUE(gone.Open(dir.Path().string()));
    std::filesystem::remove_all(dir.Path());
    std::string savedAs;
    std::string reason;
    EXPECT_FALSE(WriteNewNamedFile(gone, "x.txt", "x", savedAs, reason));
    EXPECT_NE(reason.find("x.txt"), std::string::npos) << reason;
#endif
}

}  // namespace
