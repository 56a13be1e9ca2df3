#include <gtest/gtest.h>

#include "engine/platform/Modules.h"

namespace {

// A module that is not there (a damaged install) is a reason in words, never a crash, and asking
// again gives the same answer.
TEST(ModuleSymbol, AMissingModuleIsNamedInTheReason) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_EQ(ModuleSymbol("libmailvane_no_such_module.so", "Entry", error), nullptr);
        EXPECT_NE(error.find("cannot load libmailvane_no_such_module.so"), std::string::npos)
            << error;
    }
}

}  // namespace
