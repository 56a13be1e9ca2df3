#include <gtest/gtest.h>

#include <string>

#include "cli/JsonText.h"
#include "tests/support/TestSupport.h"

namespace {

struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
};

class JsonString : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonString, EscapesEveryByteSafely) {
    std::string out;
    AppendJsonString(out, GetParam().text);
    EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, JsonString,
    testing::Values(JsonCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    JsonCase{"LineBreaksAndTab", "a\r\n\tb", "\"a\\r\\n\\tb\""},
                    JsonCase{"OtherControlsAndDel", std::string("\0\x1F\x7F", 3),
                             "\"\\u0000\\u001f\\u007f\""},
                    JsonCase{"ValidUtf8Kept", "caf\xC3\xA9 \xF0\x9F\x8E\x89",
                             "\"caf\xC3\xA9 \xF0\x9F\x8E\x89\""},
                    JsonCase{"StrayByteReplaced", "a\xE9z", "\"a\xEF\xBF\xBDz\""},
                    JsonCase{"CutSequenceReplaced", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
                    JsonCase{"OverlongAndSurrogateReplaced", "\xC0\xAF\xED\xA0\x80",
                             "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    testing_support::RowName());

}  // namespace
