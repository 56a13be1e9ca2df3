#include <gtest/gtest.h>

#include <string>

#include "engine/mime/CFieldCodeAddress.h"
#include "engine/mime/CFieldCodeParameter.h"
#include "engine/mime/CFieldCodeText.h"
#include "engine/mime/CMimeCodeBase64.h"
#include "engine/mime/CMimeCodeQP.h"
#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeCodecs.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Decode(CMimeCodeBase& codec, const std::string& input, int64_t capacity = -1) {
    codec.SetInput(input.data(), static_cast<int64_t>(input.size()));
    const int64_t size = codec.OutputSize();
    std::string out(static_cast<size_t>(size) + 8, '#');
    const int64_t n = codec.WriteOutput(out.data(), capacity < 0 ? size : capacity);
    EXPECT_LE(n, capacity < 0 ? size : capacity);
    // Nothing past what was reported may have been touched.
    EXPECT_EQ(out.substr(static_cast<size_t>(n)),
              std::string(out.size() - static_cast<size_t>(n), '#'));
    return out.substr(0, static_cast<size_t>(n));
}

std::string DecodeTransfer(const char* encoding, const std::string& input, int64_t capacity = -1) {
    auto codec = CreateTransferCodec(encoding);
    return Decode(*codec, input, capacity);
}

struct CodecCase {
    const char* name;
    const char* encoding;
    std::string input;
    std::string output;
};

class TransferDecode : public testing::TestWithParam<CodecCase> {};

TEST_P(TransferDecode, GivesBytes) {
    EXPECT_EQ(DecodeTransfer(GetParam().encoding, GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, TransferDecode,
    testing::Values(
        CodecCase{"QpHexPair", "quoted-printable", "a=3Db", "a=b"},
        CodecCase{"QpLowerCaseSecondDigit", "quoted-printable", "=3d=C3=Ab", "=\xC3\xAB"},
        CodecCase{"QpLowerCaseFirstDigitKeepsBytes", "quoted-printable", "=a0", "a0"},
        CodecCase{"QpSoftBreakCrLf", "quoted-printable", "ab=\r\ncd", "abcd"},
        CodecCase{"QpSoftBreakLf", "quoted-printable", "ab=\ncd", "abcd"},
        CodecCase{"QpTrailingEqualsDropped", "quoted-printable", "end=", "end"},
        CodecCase{"QpEqualsWithOneByteLeftStops", "quoted-printable", "x=4", "x"},
        CodecCase{"QpEqualsBeforeOtherByteDropped", "quoted-printable", "a=zb", "azb"},
        CodecCase{"QpUnderscoreKept", "quoted-printable", "a_b", "a_b"},
        CodecCase{"QpNameCaseInsensitive", "Quoted-Printable", "=41", "A"},
        CodecCase{"Base64FourLetters", "base64", "QUJD", "ABC"},
        CodecCase{"Base64StopsAtPadding", "base64", "QUI=QUJD", "AB"},
        CodecCase{"Base64SkipsLineBreaks", "base64", "QU\r\nJD\nQUJD", "ABCABC"},
        CodecCase{"Base64SkipsBlanksAndStrayBytes", "base64", "QU JD \t*QU\x80JD ", "ABCABC"},
        CodecCase{"Base64LoneTrailingValueWritesNothing", "base64", "QUJDQ", "ABC"},
        CodecCase{"Base64UpperCaseName", "BASE64", "QUJD", "ABC"},
        CodecCase{"Base64WithBlankInNameIsCopied", "base64 ", "QUJD", "QUJD"},
        CodecCase{"SevenBitIsCopied", "7bit", "=41", "=41"},
        CodecCase{"EightBitIsCopied", "8bit", "\xE9=41", "\xE9=41"},
        CodecCase{"NoNameIsCopied", nullptr, "QUJD", "QUJD"},
        CodecCase{"UnknownNameIsCopied", "x-uuencode", "QUJD", "QUJD"}),
    testing_support::RowName());

// Every decoder stops at its capacity, however much input is left.
TEST(TransferDecode, NeverWritesPastCapacity) {
    EXPECT_EQ(DecodeTransfer("base64", "QUJDREVG", 4), "ABCD");
    EXPECT_EQ(DecodeTransfer("quoted-printable", "=41=42=43", 2), "AB");
    EXPECT_EQ(DecodeTransfer("7bit", "abcdef", 3), "abc");
    auto field = CreateFieldCodec("Subject");
    EXPECT_EQ(Decode(*field, "=?utf-8?q?abc?= def", 2), "ab");
    EXPECT_EQ(Decode(*field, "plain text", 5), "plain");
}

struct WordCase {
    const char* name;
    std::string input;
    std::string output;
    std::string charset;
};

class FieldDecode : public testing::TestWithParam<WordCase> {};

TEST_P(FieldDecode, GivesBytesAndFirstCharset) {
    auto codec = CreateFieldCodec("Subject");
    EXPECT_EQ(Decode(*codec, GetParam().input), GetParam().output);
    EXPECT_EQ(codec->GetCharset(), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FieldDecode,
    testing::Values(
        WordCase{"PlainValueUnchanged", "Hello\r\n world", "Hello\r\n world", ""},
        WordCase{"BWord", "=?UTF-8?B?w6k=?=", "\xC3\xA9", "UTF-8"},
        WordCase{"QWordUnderscoreIsBlank", "=?iso-8859-1?Q?caf=E9_au_lait?=", "caf\xE9 au lait",
                 "iso-8859-1"},
        WordCase{"BlankBetweenWordsVanishes", "=?utf-8?q?a?= =?utf-8?q?b?=", "ab", "utf-8"},
        WordCase{"FoldBetweenWordsVanishes", "=?utf-8?q?a?=\r\n =?utf-8?q?b?=", "ab", "utf-8"},
        WordCase{"PrefixKeptWithBlank", "Re: =?utf-8?q?a?=", "Re: a", "utf-8"},
        WordCase{"TextBetweenWordsKept", "=?utf-8?q?a?= and =?utf-8?q?b?=", "a and b", "utf-8"},
        WordCase{"TrailingBlankKept", "=?utf-8?q?a?= ", "a ", "utf-8"},
        WordCase{"FirstCharsetWins", "=?iso-8859-2?q?a?= =?utf-8?b?Yg==?=", "ab", "iso-8859-2"},
        WordCase{"OtherLetterIsPlainText", "=?utf-8?x?abc?=", "=?utf-8?x?abc?=", ""},
        WordCase{"UnclosedWordRunsToEnd", "=?utf-8?q?abc", "abc", "utf-8"},
        WordCase{"WordWithoutTextIsPlain", "=?utf-8?q?", "=?utf-8?q?", ""},
        WordCase{"QuotedNameDecodedInPlace", "name=\"=?utf-8?q?r=C3=A9sum=C3=A9.pdf?=\"",
                 "name=\"r\xC3\xA9sum\xC3\xA9.pdf\"", "utf-8"}),
    testing_support::RowName());

TEST(CodecTables, FieldCodecsByName) {
    EXPECT_NE(dynamic_cast<CFieldCodeText*>(CreateFieldCodec("SUBJECT").get()), nullptr);
    EXPECT_NE(dynamic_cast<CFieldCodeText*>(CreateFieldCodec("Content-Description").get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CFieldCodeAddress*>(CreateFieldCodec("resent-reply-to").get()), nullptr);
    EXPECT_NE(dynamic_cast<CFieldCodeParameter*>(CreateFieldCodec("Content-Disposition").get()),
              nullptr);
    const auto other = CreateFieldCodec("X-Subject");
    EXPECT_EQ(dynamic_cast<CFieldCodeText*>(other.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CFieldCodeAddress*>(other.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CFieldCodeParameter*>(other.get()), nullptr);
}

TEST(CodecTables, RegisteringReplacesAndRemovesByName) {
    RegisterTransferCodec("x-test", [] { return std::unique_ptr<CMimeCodeBase>(new CMimeCodeQP); });
    EXPECT_EQ(DecodeTransfer("X-TEST", "=41"), "A");
    RegisterTransferCodec("X-Test",
                          [] { return std::unique_ptr<CMimeCodeBase>(new CMimeCodeBase64); });
    EXPECT_EQ(DecodeTransfer("x-test", "QUJD"), "ABC");
    RegisterTransferCodec("x-test", nullptr);
    EXPECT_EQ(DecodeTransfer("x-test", "QUJD"), "QUJD");
}

TEST(CharacterClasses, FollowTheTables) {
    using namespace MimeChar;
    EXPECT_TRUE(IsWhitespaceChar('\v') && IsWhitespaceChar('\r') && !IsWhitespaceChar('\0'));
    EXPECT_TRUE(IsSpecialChar('=') && IsSpecialChar('@') && !IsSpecialChar('/') &&
                !IsSpecialChar('?'));
    EXPECT_TRUE(IsHexDigitChar('F') && !IsHexDigitChar('f'));
    EXPECT_TRUE(IsTokenChar('\x7F') && IsTokenChar('\xE9') && IsTokenChar('/') &&
                !IsTokenChar(' ') && !IsTokenChar('\x1F') && !IsTokenChar(';'));
}

}  // namespace
