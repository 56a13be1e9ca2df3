#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/profiles/CIniReader.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct IniCase {
    std::string name;
    std::string text;
    std::string section;  // the section asked for with GetSection
    Lines sectionNames;
    Lines lines;
};

class IniReaderTable : public testing::TestWithParam<IniCase> {};

TEST_P(IniReaderTable, DeliversSectionsAndLinesInFileOrder) {
    const IniCase& row = GetParam();
    CTempDir dir;
    CIniReader reader;
    reader.SetFile(dir.Write("profiles.ini", row.text).string());
    EXPECT_EQ(reader.GetSectionNames(), row.sectionNames);
    EXPECT_EQ(reader.GetSection(row.section), row.lines);
}

const IniCase kIniCases[] = {
    {"FileOrderNotSorted",
     "[Profile1]\nName=b\n[General]\nVersion=2\n[Profile0]\nName=a\n",
     "Profile0",
     {"Profile1", "General", "Profile0"},
     {"Name=a"}},
    {"ValueKeepsEveryEquals",
     "[P]\nName=team=blue\nPath=y511cq7o.team=blue\n",
     "P",
     {"P"},
     {"Name=team=blue", "Path=y511cq7o.team=blue"}},
    {"CrLfAndBlanksAroundKeyAndValueDropped",
     "[ P ]\r\n  Name = my profile \r\n",
     "P",
     {"P"},
     {"Name=my profile"}},
    {"CommentsAndBlankLinesDropped",
     "; head\n[P]\n\n# note\n;Name=x\nName=a\n",
     "P",
     {"P"},
     {"Name=a"}},
    {"LineWithoutEqualsKept", "[P]\nloose words\n", "P", {"P"}, {"loose words"}},
    {"LinesBeforeFirstSectionBelongNowhere", "Name=stray\n[P]\nName=a", "P", {"P"}, {"Name=a"}},
    {"SectionLookupIgnoresAsciiCase", "[Profile0]\nName=a\n", "PROFILE0", {"Profile0"}, {"Name=a"}},
    {"DuplicateSectionAnswersFirst", "[P]\nName=a\n[P]\nName=b\n", "P", {"P", "P"}, {"Name=a"}},
    {"EmptySectionNameDropped", "[]\nName=x\n[P]\n", "P", {"P"}, {}},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF[P]\nName=a\n", "P", {"P"}, {"Name=a"}},
    {"Utf8BytesKept", "[P]\nName=Zo\xC3\xAB-\xCE\xA9\n", "P", {"P"}, {"Name=Zo\xC3\xAB-\xCE\xA9"}},
    {"MissingSectionIsEmpty", "[P]\nName=a\n", "Q", {"P"}, {}},
    {"CrOnlyLineEnds", "[P]\rName=a\rPath=b\r[Q]\rName=c", "P", {"P", "Q"}, {"Name=a", "Path=b"}},
    {"NulByteCutsLine", std::string("[P]\nName=a\0b\n", 13), "P", {"P"}, {"Name=a", "b"}},
};

INSTANTIATE_TEST_SUITE_P(Ini, IniReaderTable, testing::ValuesIn(kIniCases),
                         testing_support::RowName());

TEST(IniReader, MissingFileHasNoSections) {
    CTempDir dir;
    CIniReader reader;
    reader.SetFile((dir.Path() / "absent.ini").string());
    EXPECT_TRUE(reader.GetSectionNames().empty());
    EXPECT_EQ(reader.LastResult(), 0);
    EXPECT_TRUE(reader.GetSection("General").empty());
}

// Each answer passes through a buffer of 2000 characters: a block that needs more is cut after
// 1998 characters, in the middle of a piece if need be.
TEST(IniReader, AnswersAreCutAtTheBufferLimit) {
    CTempDir dir;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "[Section" + std::to_string(100 + i) + "]\n";  // 11 characters with its NUL
    }
    std::string fits = "k=" + std::string(1996, 'x');  // 1998 + NUL + final NUL = 2000
    text += "[Fits]\n" + fits + "\n[Cut]\n" + fits + "y\n";
    CIniReader reader;
    reader.SetFile(dir.Write("big.ini", text).string());

    const Lines& names = reader.GetSectionNames();
    EXPECT_EQ(reader.LastResult(), 1998);
    ASSERT_EQ(names.size(), 182u);  // 181 whole names and the start of the next
    EXPECT_EQ(names[180], "Section280");
    EXPECT_EQ(names[181], "Section");

    EXPECT_EQ(reader.GetSection("Fits"), Lines{fits});
    EXPECT_EQ(reader.LastResult(), 1999);
    EXPECT_EQ(reader.GetSection("Cut"), Lines{fits});
    EXPECT_EQ(reader.LastResult(), 1998);
}

// Sections of one name are each their own entry, and a file with more sections than the classic
// answer buffer holds is read whole.
TEST(IniReader, GetSectionsReadsEverySectionOnItsOwnInFileOrder) {
    CTempDir dir;
    std::string text = "[Profile0]\nName=a\n[Profile0]\nName=b\n[Profile0]\nName=c\n";
    for (int i = 0; i < 1000; ++i) {
        text += "[Profile" + std::to_string(i + 1) + "]\nName=p" + std::to_string(i) + "\n";
    }
    CIniReader reader;
    reader.SetFile(dir.Write("profiles.ini", text).string());
    const std::vector<CIniReader::Section> sections = reader.GetSections();
    ASSERT_EQ(sections.size(), 1003u);
    EXPECT_EQ(sections[0].lines, Lines{"Name=a"});
    EXPECT_EQ(sections[1].lines, Lines{"Name=b"});
    EXPECT_EQ(sections[2].lines, Lines{"Name=c"});
    EXPECT_EQ(sections[1002].name, "Profile1000");
    EXPECT_EQ(sections[1002].lines, Lines{"Name=p999"});
}

// A FIFO is no settings file and is never waited on.
TEST(IniReader, AFifoIsReadAsNoSections) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs in the file system are POSIX; Windows has no such file";
#else
    CTempDir dir;
    CIniReader reader;
    const fs::path fifo = dir.Path() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    reader.SetFile(fifo.string());
    EXPECT_TRUE(reader.GetSections().empty());
    EXPECT_TRUE(reader.GetSectionNames().empty());
#endif
}

}  // namespace
