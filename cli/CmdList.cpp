#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/CliCommon.h"
#include "cli/JsonText.h"
#include "engine/mailbox/MailboxSplitter.h"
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

// Opens and splits the mailbox; on failure returns the exit code to give.
int SplitMailbox(const std::string& path, FileHandle& file, MailboxSplitter& splitter) {
    file = FileHandle(MailboxSplitter::OpenMailboxFile(path));
    if (!file.IsOpen()) {
        return Fail(OpenErrorText(path, errno));
    }
    splitter.SplitMailbox(file);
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
    MailboxSplitter splitter(&progress);
    FileHandle file;
    if (const int code = SplitMailbox(path, file, splitter); code != kExitOk) {
        return code;
    }
    progress.SetLabel("listing");
    // One summary and one open file serve the whole list, as in the message list.
    CMessageSummary summary;
    std::string out;
    size_t unread = 0;
    const auto& spans = splitter.Spans();
    for (size_t i = 0; i < spans.size(); ++i) {
        const MessageSpan& span = spans[i];
        summary.Load(file, span, SummaryMode::Light);
        if (summary.LoadFailed()) {
            ++unread;
        }
        out += "{\"n\":" + std::to_string(i + 1) + ",\"offset\":" + std::to_string(span.offset) +
               ",\"length\":" + std::to_string(span.length);
        AppendField(out, "from", summary.FromText());
        AppendField(out, "to", summary.ToText());
        AppendField(out, "subject", summary.SubjectText());
        AppendField(out, "date", summary.DateText());
        out += summary.HasAttachments() ? ",\"attachments\":true}\n" : ",\"attachments\":false}\n";
        if (out.size() >= (1u << 20)) {
            progress.Clear();
            if (!WriteOut(out)) {
                return Fail("cannot write to standard output");
            }
            out.clear();
            progress.OnProgress(MailboxSplitter::ProgressPercent(
                spans.back().offset + spans.back().length, span.offset));
        }
    }
    progress.Clear();
    if (!WriteOut(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    if (unread > 0) {
        return Fail("not enough memory to read the headers of " + std::to_string(unread) +
                    (unread == 1 ? " message" : " messages") + " (listed as Unknown)");
    }
    return kExitOk;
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
    MailboxSplitter splitter(&progress);
    FileHandle file;
    if (const int code = SplitMailbox(path, file, splitter); code != kExitOk) {
        return code;
    }
    progress.Clear();  // whatever follows goes to the terminal on a line of its own
    const auto& spans = splitter.Spans();
    if (n > spans.size()) {
        return Fail("message " + std::to_string(n) + " does not exist: the mailbox holds " +
                    std::to_string(spans.size()) + (spans.size() == 1 ? " message" : " messages"));
    }
    CMessageSummary summary;
    summary.Load(file, spans[n - 1], SummaryMode::Full);
    if (summary.LoadFailed()) {
        return Fail("not enough memory to read message " + std::to_string(n));
    }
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
    return kExitOk;
}
