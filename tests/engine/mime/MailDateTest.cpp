#include <gtest/gtest.h>

#include <optional>

#include "engine/mime/MailDate.h"
#include "tests/support/TestSupport.h"

namespace {

struct DateCase {
    const char* name;
    const char* text;
    std::optional<int64_t> seconds;
};

class MailDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(MailDateTest, NamesTheMomentOrNothing) {
    EXPECT_EQ(ParseMailDate(GetParam().text), GetParam().seconds);
}

// 2024-01-01 10:00:00 UTC is 1704103200.
const DateCase kDates[] = {
    {"Rfc5322", "Mon, 01 Jan 2024 10:00:00 +0000", 1704103200},
    {"OffsetEastIsEarlierInUtc", "Mon, 1 Jan 2024 11:30:00 +0130", 1704103200},
    {"OffsetWest", "Mon, 1 Jan 2024 05:00:00 -0500", 1704103200},
    {"NoDayNameNoSeconds", "1 Jan 2024 10:00 +0000", 1704103200},
    {"NamedZone", "Mon, 1 Jan 2024 05:00:00 EST", 1704103200},
    {"CommentAfterZone", "Mon, 1 Jan 2024 10:00:00 +0000 (UTC)", 1704103200},
    {"TwoDigitYear", "1 Jan 24 10:00:00 GMT", 1704103200},
    {"ThreeDigitYear", "1 Jan 124 10:00:00 GMT", 1704103200},
    {"MonthBeforeDay", "Mon Jan 1 10:00:00 2024", std::nullopt},
    {"LeapDay", "29 Feb 2024 00:00:00 +0000", 1709164800},
    {"Empty", "", std::nullopt},
    {"Unknown", "Unknown", std::nullopt},
    {"NoTime", "1 Jan 2024", std::nullopt},
    {"BadMonth", "1 Foo 2024 10:00:00 +0000", std::nullopt},
    {"HourOutOfRange", "1 Jan 2024 25:00:00 +0000", std::nullopt},
    {"Garbage", "\xff\xfe:::+-", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Dates, MailDateTest, testing::ValuesIn(kDates),
                         testing_support::RowName());

}  // namespace
