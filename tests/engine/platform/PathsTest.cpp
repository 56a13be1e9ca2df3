#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgramWithATrailingSeparator) {
    const std::string dir = ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir + testing_support::ProgramFileName("engine_tests")));
}

}  // namespace
