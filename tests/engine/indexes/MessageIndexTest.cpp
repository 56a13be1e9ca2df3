#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/MessageIndex.h"
#include "engine/indexes/MorkDocument.h"
#include "engine/mailbox/MailboxMessages.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::FixturePath;
using testing_support::ReadFile;
using testing_support::RowName;

// The head Thunderbird writes: column names, then the message and folder info scopes.
constexpr const char* kHead =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:msg:db:row:scope:msgs:all)(81=subject)(82=sender)(83=message-id)\n"
    "  (86=date)(88=flags)(96=ns:msg:db:table:kind:msgs)(B1=storeToken)>\n";

// Each row of the message table as "key:subject:flags:storeToken", joined by "|".
std::string Summary(const MessageIndex& index) {
    std::string out;
    for (const IndexedMessage& row : index.messages) {
        out += (out.empty() ? "" : "|") + std::to_string(row.key) + ":" + row.subject + ":" +
               std::to_string(row.flags) + ":" + row.storeToken;
    }
    return out;
}

struct MorkCase {
    const char* name;
    const char* body;  // after kHead
    const char* rows;
    bool cut;
};

const MorkCase kMorkCases[] = {
    {"AtomsAndLiterals", "<(90=Hello)(91=0)>{1:^80 {(k^96:c)(s=9)} [1(^81^90)(^88=1)(^B1^91)]}",
     "1:Hello:1:0", false},
    {"ValueBrokenBeforeItsEquals",  // the writer folds long aliases this way
     "<(90\n    =Folded subject)>{1:^80 {(k^96:c)} [1(^81^90)]}", "1:Folded subject:0:", false},
    {"LaterGroupOverridesCell",
     "{1:^80 {(k^96:c)} [1(^81=Old)(^88=0)]}\n@$${1{@\n[1:^80(^88=3)]\n@$$}1}@\n",
     "1:Old:3:", false},
    {"AbortedGroupChangesNothing",
     "{1:^80 {(k^96:c)} [1(^81=Kept)]}\n@$${2{@\n[1:^80(^81=Lost)]{1:^80 [2(^81=New)]}\n"
     "@$$}~abort~2}@\n",
     "1:Kept:0:", false},
    {"EscapesDollarHexBackslashAndContinuation",
     "{1:^80 {(k^96:c)} [1(^81=Caf$C3$A9 \\) \\\\ \\$5 spl\\\nit\\\r\nagain)]}",
     "1:Caf\xC3\xA9 ) \\ $5 splitagain:0:", false},
    {"RowCutFromTable",
     "{1:^80 {(k^96:c)} [1(^81=A)][2(^81=B)][3(^81=C)]}\n@$${3{@\n{1:^80 {(k^96:c)} -\n"
     "  [-2]}\n@$$}3}@\n",
     "1:A:0:|3:C:0:", false},
    {"BareRowIdsJoinAndLeave", "[5:^80(^81=Five)][6:^80(^81=Six)]{1:^80 {(k^96:c)} 5 6 -5 }",
     "6:Six:0:", false},
    {"MinusRowReplacesAllCells", "{1:^80 {(k^96:c)} [1(^81=Old)(^88=5)]}\n[-1:^80(^81=New)]",
     "1:New:0:", false},
    {"TableCutAllRowsFirst", "{1:^80 {(k^96:c)} [1(^81=A)]}{-1:^80 {(k^96:c)} [2(^81=B)]}",
     "2:B:0:", false},
    {"OtherTableKindsAndScopesLeftOut",
     "<(97=ns:msg:db:table:kind:thread)>{2:^80 {(k^97:c)} [9(^81=Thread)]}"
     "[1:m(^81=Meta)]{1:^80 {(k^96:c)} [1(^81=Mine)]}",
     "1:Mine:0:", false},
    {"JunkBetweenItemsPassedOver", "}}) junk ]]{1:^80 {(k^96:c)} [1(^81=A)]} ) ) ",
     "1:A:0:", false},
    {"CutInsideRowKeepsWholeCells", "{1:^80 {(k^96:c)} [1(^81=A)][2(^81=B)(^88=1)(^B1=12",
     "1:A:0:|2:B:1:", true},
    {"CutInsideDictionaryKeepsEarlierRows", "{1:^80 {(k^96:c)} [1(^81=A)]}<(90=x)(91=y",
     "1:A:0:", true},
    {"GroupWithoutCommitStillCounts",
     "{1:^80 {(k^96:c)} [1(^81=A)]}\n@$${4{@\n{1:^80 [2(^81=B)]}\n", "1:A:0:|2:B:0:", true},
    // Found by the fuzz target: a reader that keeps every table and one that keeps the message
    // table alone must agree on it.
    {"KindOnlyFromAMetaTableBeforeTheRows", "{1:^80 [1(^81=A)] {(k^96:c)}}", "", false},
    {"TableKindFixedWhenMade",
     "<(97=ns:msg:db:table:kind:thread)>{1:^80 {(k^97:c)} [1(^81=A)]}"
     "{1:^80 {(k^96:c)} [2(^81=B)]}",
     "", false},
    {"RowsOfOtherScopesInTheTableHoldNoMessage", "{1:^80 {(k^96:c)} [1(^81=A)][2:m(^81=B)]}",
     "1:A:0:", false},
    {"UndefinedAtomLeavesCellOut", "{1:^80 {(k^96:c)} [1(^81^FFF)(^88=2)]}", "1::2:", false},
};

class MorkCases : public testing::TestWithParam<MorkCase> {};

TEST_P(MorkCases, ReadsTheMessageTable) {
    const MorkCase& row = GetParam();
    const MessageIndex index = ReadMessageIndexBytes(std::string(kHead) + row.body);
    ASSERT_TRUE(index.ok) << index.reason;
    EXPECT_EQ(Summary(index), row.rows);
    EXPECT_EQ(index.cut, row.cut);
}

INSTANTIATE_TEST_SUITE_P(Mork, MorkCases, testing::ValuesIn(kMorkCases), RowName());

TEST(MorkDocument, HostileBytesNeitherCrashNorClaimMemory) {
    // An id far beyond the file's size, an id too long for 64 bits, unbalanced brackets.
    const std::string bytes = std::string(kHead) +
                              "<(FFFFFFFFFFFFFFF=x)(123456789ABCDEF0123=y)>"
                              "[FFFFFFFFFFFFFFFF:^80(^81^FFFFFFFFFFFFFFF)]{{{{[[[((((@$$}~abort~";
    const MorkDocument doc = MorkDocument::Read(bytes, {});
    EXPECT_FALSE(doc.OutOfMemory());
    EXPECT_TRUE(doc.Cut());
    const MorkDocument::Row* row =
        doc.FindRow(doc.FindName("ns:msg:db:row:scope:msgs:all"), 0xFFFFFFFFFFFFFFFFull);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*MorkDocument::CellValue(*row, doc.FindName("subject")), "x");
}

TEST(MessageIndex, NotMorkIsRefusedInWords) {
    const MessageIndex index = ReadMessageIndexBytes("From - Mon Jan  1 00:00:00 2024\r\n");
    EXPECT_FALSE(index.ok);
    EXPECT_EQ(index.reason, "not a Thunderbird index (no Mork header)");
    EXPECT_FALSE(ReadMessageIndex("/nonexistent/Inbox.msf").ok);
}

struct IdCase {
    const char* name;
    const char* head;
    const char* id;
};

const IdCase kIdCases[] = {
    {"AfterSeparatorLine", "From - Mon\r\nSubject: x\r\nMessage-ID: <a@b>\r\n\r\n", "a@b"},
    {"FoldedAndOddCase", "message-id:\r\n  <folded@b>\r\nTo: x\r\n\r\n", "folded@b"},
    {"OnlyInTheHeaderBlock", "Subject: x\n\nMessage-ID: <body@b>\n", ""},
    {"LongerFieldNameIsAnother", "Message-IDs: <no@b>\n\n", ""},
};

class MessageIdCases : public testing::TestWithParam<IdCase> {};

TEST_P(MessageIdCases, ReadsTheField) {
    EXPECT_EQ(MessageIdOfHead(GetParam().head), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Ledger, MessageIdCases, testing::ValuesIn(kIdCases), RowName());

// Thunderbird's own Inbox and its index (31 messages), copied into a temporary profile.
class ThunderbirdInbox : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path from = FixturePath("indexes/profile/Mail/Local Folders");
        m_mailbox = (m_dir.Path() / "Inbox").string();
        std::filesystem::copy_file(from / "Inbox", m_mailbox);
        std::filesystem::copy_file(from / "Inbox.msf", m_mailbox + ".msf");
    }

    // The ledger of the mailbox as it now is (an empty mailbox when it is gone).
    IndexLedger Ledger(const MessageIndex& index, std::vector<MailboxEntry>& entries) {
        entries.clear();
        MailboxMessages messages;
        std::string reason;
        if (std::filesystem::exists(m_mailbox) && messages.Open(m_mailbox, nullptr, reason)) {
            EXPECT_TRUE(ReadMailboxEntries(messages, entries, reason)) << reason;
        }
        return CompareWithMailbox(index, entries);
    }

    CTempDir m_dir;
    std::string m_mailbox;
};

TEST_F(ThunderbirdInbox, IndexMatchesEveryMessageWithItsFlags) {
    const MessageIndex index = ReadMessageIndex(IndexPathFor(m_mailbox));
    ASSERT_TRUE(index.ok) << index.reason;
    ASSERT_EQ(index.messages.size(), 31u);
    EXPECT_FALSE(index.cut);
    EXPECT_EQ(index.folder.messageCount, 31u);
    std::vector<MailboxEntry> entries;
    const IndexLedger ledger = Ledger(index, entries);
    EXPECT_TRUE(ledger.indexOnly.empty());
    ASSERT_EQ(entries.size(), 31u);
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_NE(ledger.rowOfMessage[i], IndexLedger::kNoRow) << "message " << i;
        const IndexedMessage& row = index.messages[ledger.rowOfMessage[i]];
        EXPECT_EQ(row.messageId, entries[i].messageId);
        EXPECT_EQ(row.StoreOffset(), entries[i].offset);
    }
    // Every storeToken is a message start of the split, and nothing else is.
    std::vector<uint64_t> starts;
    for (const MailboxEntry& entry : entries) {
        starts.push_back(entry.offset);
    }
    EXPECT_EQ(IndexedMessageStarts(index), starts);

    // Flags, tags and the "Re: " Thunderbird keeps as a flag.
    const IndexedMessage& second = index.messages[1];
    EXPECT_TRUE(second.Read() && second.Replied());
    EXPECT_EQ(second.SubjectText(),
              "Gr\xC3\xBC\xC3\x9F"
              "e aus M\xC3\xBCnchen \xE2\x80\x93 Termin "
              "n\xC3\xA4"
              "chste Woche");
    EXPECT_EQ(second.FromText(), "Alice M\xC3\xBCller <alice.mueller@example.de>");
    EXPECT_EQ(index.messages[3].keywords, "$label1");
    EXPECT_TRUE(index.messages[3].Flagged());
    EXPECT_TRUE(index.messages[4].HasAttachment());
    EXPECT_EQ(index.messages[10].SubjectText(), "Re: the mbox question");
    EXPECT_EQ(index.messages[0].DateText(), "Fri, 01 Mar 2024 15:30:00 +0000");
}

TEST_F(ThunderbirdInbox, GoneOrEmptiedMailboxLeavesEveryMessageIndexOnly) {
    const MessageIndex index = ReadMessageIndex(IndexPathFor(m_mailbox));
    ASSERT_EQ(index.messages.size(), 31u);
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "deleted" : "emptied");
        std::filesystem::resize_file(m_mailbox, 0);
        if (remove) {
            std::filesystem::remove(m_mailbox);
        }
        // The engine joins with "/" (Windows takes it too).
        EXPECT_EQ(MailboxesOnlyIndexed(m_dir.Path().string()),
                  std::vector{m_dir.Path().string() + "/Inbox"});
        std::vector<MailboxEntry> entries;
        const IndexLedger ledger = Ledger(index, entries);
        ASSERT_EQ(ledger.indexOnly.size(), 31u);
        for (const size_t row : ledger.indexOnly) {
            EXPECT_NE(index.messages[row].SubjectText(), "Unknown") << row;
            EXPECT_NE(index.messages[row].FromText(), "Unknown") << row;
        }
        std::filesystem::copy_file(FixturePath("indexes/profile/Mail/Local Folders/Inbox"),
                                   m_mailbox, std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(ThunderbirdInbox, TruncatedMailboxListsTheRestAsIndexOnly) {
    const MessageIndex index = ReadMessageIndex(IndexPathFor(m_mailbox));
    const uint64_t cut = 20000;  // inside the message that starts at 19913
    std::filesystem::resize_file(m_mailbox, cut);
    std::vector<MailboxEntry> entries;
    const IndexLedger ledger = Ledger(index, entries);
    ASSERT_EQ(entries.size() + ledger.indexOnly.size(), 31u);
    for (const size_t row : ledger.indexOnly) {
        EXPECT_GE(*index.messages[row].StoreOffset(), cut);
        EXPECT_NE(index.messages[row].SubjectText(), "Unknown");
        EXPECT_NE(index.messages[row].FromText(), "Unknown");
    }
    EXPECT_EQ(MailboxesOnlyIndexed(m_dir.Path().string()), std::vector<std::string>());
}

TEST(MessageIndex, DeletedRowsBeforeCompactionAreGoneFromTheTable) {
    // Five messages deleted (three moved to Trash, two removed): Thunderbird cut their rows
    // from the table in appended groups, though their texts stay in the file.
    const MessageIndex index =
        ReadMessageIndex(FixturePath("indexes/deleted-before-compact.msf").string());
    ASSERT_TRUE(index.ok) << index.reason;
    EXPECT_EQ(index.messages.size(), 26u);
    EXPECT_EQ(index.folder.messageCount, 26u);
    for (const IndexedMessage& row : index.messages) {
        EXPECT_NE(row.messageId, "mv-inbox-003.html@fixtures.mailvane.test");
    }
}

TEST(MessageIndex, CutIndexKeepsTheRowsBeforeTheCut) {
    const std::string bytes = ReadFile(FixturePath("indexes/profile/Mail/Local Folders/Inbox.msf"));
    const MessageIndex whole = ReadMessageIndexBytes(bytes);
    size_t previous = 0;
    // Cut at every 97th byte: rows only grow as the file does, and a cut file says so.
    for (size_t size = 0; size < bytes.size(); size += 97) {
        const MessageIndex cut = ReadMessageIndexBytes(bytes.substr(0, size));
        if (!cut.ok) {
            continue;
        }
        EXPECT_GE(cut.messages.size(), previous) << size;
        previous = cut.messages.size();
        for (size_t i = 0; i < cut.messages.size(); ++i) {
            EXPECT_EQ(cut.messages[i].key, whole.messages[i].key) << size;
        }
    }
    EXPECT_EQ(previous, whole.messages.size());
}

}  // namespace
