#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/CliCommon.h"
#include "cli/JsonText.h"
#include "engine/base/DamagedDiskReader.h"
#include "engine/base/ProgressPercent.h"
#include "engine/mailbox/CutShortCheck.h"
#include "engine/mailbox/MailFolderNames.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageListRow.h"
#include "engine/mime/CMessageSummary.h"

namespace {

bool WriteOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

void AppendField(std::string& out, std::string_view name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, text);
}

// Opens the mailbox (an mbox file is split); on failure returns the exit code to give.
int OpenMailbox(const std::string& path, ProgressSink& progress, MailboxMessages& messages) {
    std::string reason;
    if (!messages.Open(path, &progress, reason)) {
        return Fail(reason);
    }
    return kExitOk;
}

}  // namespace

int RunList(CliArgs args) {
    constexpr std::string_view kUsage = "list MAILBOX";
    if (args.size() != 1) {
        return UsageError("list takes exactly one mailbox", kUsage);
    }
    const std::string path = args[0];
    CTerminalProgress progress("splitting");
    MailboxMessages messages;
    if (const int code = OpenMailbox(path, progress, messages); code != kExitOk) {
        // A mailbox gone: its index may still tell what it held.
        (void)ListIndexOnlyRows(path, nullptr, 1);
        return code;
    }
    // A leftover is listed like any mailbox; what it is goes beside the rows.
    if (const std::string note = CandidateNote(CandidateOfPath(path)); !note.empty()) {
        progress.Clear();
        std::fprintf(stderr, "mailvane-cli: note: %s: %s\n", LineField(path).c_str(), note.c_str());
    }
    progress.SetLabel("listing");
    // One reader and one open file serve the whole list, as in the message list.
    MessageRowReader reader;
    std::string out;
    size_t unread = 0;
    const auto& spans = messages.Spans();
    // A mailbox that ends inside a message: that last row is damaged too.
    std::string cutShort;
    if (!spans.empty() && !messages.IsMessageFolder()) {
        MessageSpan last;
        if (const FileHandle* file = messages.Message(spans.size() - 1, last); file != nullptr) {
            CFileReader lastReader(*file);
            cutShort = CutShortReason(lastReader, last);
        }
    }
    // A message file that cannot be read keeps its row ("Unknown" texts) and fails the list.
    std::string failures;
    // Sectors that fail are read as zeros, so a row shows every header that can be read; the
    // ranges are named at the end and fail the list, as spans does.
    std::vector<ByteRange> damage = messages.Damage();
    for (size_t i = 0; i < spans.size(); ++i) {
        const MessageListRow row = reader.Read(messages, i);
        const MessageSpan& span = row.span;
        if (!row.openFailure.empty()) {
            failures += "mailvane-cli: " + LineField(row.openFailure) + "\n";
        }
        if (!row.unreadable.empty()) {
            if (messages.IsMessageFolder()) {
                failures +=
                    "mailvane-cli: " +
                    LineField(messages.MessagePath(i) + ": " +
                              MailboxSplitter::DescribeDamage(row.unreadable, {row.inFile})) +
                    "\n";
            } else {
                damage = DamagedDiskReader::Merged(std::move(damage), row.unreadable);
            }
        }
        if (row.headersUnread) {
            ++unread;
        }
        out += "{\"n\":" + std::to_string(i + 1) + ",\"offset\":" + std::to_string(span.offset) +
               ",\"length\":" + std::to_string(span.length);
        AppendField(out, "from", row.from);
        AppendField(out, "to", row.to);
        AppendField(out, "subject", row.subject);
        AppendField(out, "date", row.date);
        out += row.hasAttachments ? ",\"attachments\":true" : ",\"attachments\":false";
        out += row.deleted ? ",\"deleted\":true" : ",\"deleted\":false";
        const bool damaged = row.damaged || (i + 1 == spans.size() && !cutShort.empty());
        out += damaged ? ",\"damaged\":true}\n" : ",\"damaged\":false}\n";
        if (out.size() >= (1u << 20)) {
            progress.Clear();
            if (!WriteOut(out)) {
                return Fail("cannot write to standard output");
            }
            out.clear();
            progress.OnProgress(
                ProgressPercent(spans.back().offset + spans.back().length, span.offset));
        }
    }
    progress.Clear();
    if (!WriteOut(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    const int indexCode = ListIndexOnlyRows(path, &messages, spans.size() + 1);
    if (!failures.empty()) {
        std::fputs(failures.c_str(), stderr);
        return Fail("some messages could not be read");
    }
    if (unread > 0) {
        return Fail("not enough memory to read the headers of " + std::to_string(unread) +
                    (unread == 1 ? " message" : " messages") + " (listed as Unknown)");
    }
    if (!damage.empty()) {
        return Fail(path + ": damaged: " + MailboxSplitter::DescribeDamage(damage, spans));
    }
    // Rows marked damaged (a zero block, a lost separator, a message still in tmp/) are listed
    // whole, but the mailbox is not: exit 0 means every message is.
    auto damaged = std::count_if(spans.begin(), spans.end(),
                                 [](const MessageSpan& span) { return span.damaged; });
    if (!cutShort.empty() && !spans.back().damaged) {
        ++damaged;
    }
    if (damaged > 0) {
        return Fail(path + ": " + std::to_string(damaged) + " of " + std::to_string(spans.size()) +
                    (spans.size() == 1 ? " message" : " messages") + " damaged" +
                    (cutShort.empty() ? std::string() : "; " + cutShort));
    }
    return indexCode;
}

int RunShow(CliArgs args) {
    constexpr std::string_view kUsage = "show MAILBOX N";
    if (args.size() != 2) {
        return UsageError("show takes a mailbox and a message number", kUsage);
    }
    const std::string path = args[0];
    const std::string_view number = args[1];
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (error != std::errc() || end != number.data() + number.size() || n == 0) {
        return UsageError("N must be a message number from 1 on", kUsage);
    }
    CTerminalProgress progress("splitting");
    MailboxMessages messages;
    if (const int code = OpenMailbox(path, progress, messages); code != kExitOk) {
        return code;
    }
    progress.Clear();  // whatever follows goes to the terminal on a line of its own
    const auto& spans = messages.Spans();
    if (n > spans.size()) {
        return Fail("message " + std::to_string(n) + " does not exist: the mailbox holds " +
                    std::to_string(spans.size()) + (spans.size() == 1 ? " message" : " messages"));
    }
    MessageSpan inFile;
    const FileHandle* file = messages.Message(n - 1, inFile);
    if (file == nullptr) {
        return Fail(messages.FailureText());
    }
    CMessageSummary summary;
    CFileReader fileReader(*file);
    DamagedDiskReader reader(fileReader);
    summary.Load(reader, inFile, SummaryMode::Full);
    if (summary.LoadFailed()) {
        return Fail("not enough memory to read message " + std::to_string(n));
    }
    // What could be read is shown; unreadable sectors (met now or by the split) fail the command
    // with their ranges.
    std::vector<ByteRange> damage;
    for (const ByteRange& range :
         messages.IsMessageFolder() ? std::vector<ByteRange>() : messages.Damage()) {
        if (range.offset < inFile.offset + inFile.length &&
            range.offset + range.length > inFile.offset) {
            damage.push_back(range);
        }
    }
    damage = DamagedDiskReader::Merged(std::move(damage), reader.Damage());
    std::string out = "{\"n\":" + std::to_string(n);
    AppendField(out, "html", summary.HtmlBody());
    AppendField(out, "plain", summary.PlainBody());
    out += ",\"attachments\":[";
    bool first = true;
    for (const std::string& name : summary.AttachmentList()) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendJsonString(out, name);
    }
    out += "]}\n";
    if (!WriteOut(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    if (!damage.empty()) {
        return Fail(messages.MessagePath(static_cast<size_t>(n - 1)) + ": message " +
                    std::to_string(n) +
                    " is damaged: " + MailboxSplitter::DescribeDamage(damage, {inFile}));
    }
    return kExitOk;
}
