// The file name offered for an attachment: the sender's name made safe to save, while the list
// shows the original.

#include <gtest/gtest.h>

#include "engine/mime/AttachmentFileName.h"
#include "tests/support/TestSupport.h"

namespace {

struct NameCase {
    const char* name;
    std::string original;
    std::string offered;
};

const std::string k300 = std::string(300, 'a') + ".pdf";
// 100 three-byte characters: 300 bytes, cut at a character boundary.
std::string Kanji(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += "\xe6\xbc\xa2";
    }
    return out;
}

const NameCase kNames[] = {
    {"PlainNameKept", "Invoice #42.pdf", "Invoice #42.pdf"},
    {"PathOfTheSenderDropped", "../../etc/passwd", "passwd"},
    {"WindowsPathDropped", "C:\\Users\\x\\evil.exe", "evil.exe"},
    // "\u202E" makes "invoice_fdp.exe" read as "invoice_exe.pdf".
    {"RightToLeftOverrideRemoved",
     "invoice_\xe2\x80\xae"
     "fdp.exe",
     "invoice_fdp.exe"},
    {"OtherBidiControlsRemoved",
     "a\xe2\x80\x8e"
     "b\xe2\x81\xa6"
     "c\xe2\x81\xa9"
     "d\xd8\x9c"
     "e\xef\xbb\xbf.txt",
     "abcde.txt"},
    {"ControlCharactersReplaced", "a\nb\tc\x1b[31m.txt", "a_b_c_[31m.txt"},
    {"C1ControlReplaced",
     "a\xc2\x9b"
     "b.txt",
     "a_b.txt"},
    {"WindowsReservedCharactersReplaced", "a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
    {"InvalidUtf8Replaced", "a\xff\xc3.txt", "a__.txt"},
    {"DeviceName", "CON", "_CON"},
    {"DeviceNameWithExtension", "nul.txt", "_nul.txt"},
    {"DeviceNameAnyCase", "Com1.tar.gz", "_Com1.tar.gz"},
    {"DeviceNameWithBlankBeforeDot", "LPT9 .log", "_LPT9 .log"},
    {"NotADeviceName", "CONSOLE.txt", "CONSOLE.txt"},
    {"ComZeroIsNoDevice", "COM0", "COM0"},
    {"LeadingDotsAndTrailingDotsGo", "..hidden.txt. . ", "hidden.txt"},
    {"EmptyBecomesAttachment", "\xe2\x80\xae", "attachment"},
    {"LongNameKeepsItsExtension", k300, std::string(251, 'a') + ".pdf"},
    {"LongNameCutOnACharacterBoundary", Kanji(100), Kanji(85)},
};

class AttachmentFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(AttachmentFileNameTest, OffersASafeName) {
    const NameCase& c = GetParam();
    const std::string offered = SafeAttachmentFileName(c.original);
    EXPECT_EQ(offered, c.offered);
    EXPECT_LE(offered.size(), 255u);
}

INSTANTIATE_TEST_SUITE_P(Names, AttachmentFileNameTest, testing::ValuesIn(kNames),
                         testing_support::RowName{});

}  // namespace
