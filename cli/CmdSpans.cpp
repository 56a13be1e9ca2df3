#include <cerrno>
#include <cstdio>

#include "cli/CliCommon.h"
#include "engine/mailbox/MailboxSplitter.h"

int RunSpans(CliArgs args) {
    constexpr std::string_view kUsage = "spans MAILBOX";
    if (args.size() != 1) {
        return UsageError("spans takes exactly one mailbox", kUsage);
    }
    const std::string path = args[0];
    FileHandle file = MailboxSplitter::OpenMailboxFile(path);
    if (!file.IsOpen()) {
        return Fail(OpenErrorText(path, errno));
    }
    CTerminalProgress progress("splitting");
    MailboxSplitter splitter(&progress);
    splitter.SplitMailbox(file);
    std::string out;
    out.reserve(static_cast<size_t>(splitter.SpanCount()) * 24);
    char line[48];
    for (const MessageSpan& span : splitter.Spans()) {
        const int n = std::snprintf(line, sizeof line, "%llu %llu\n",
                                    static_cast<unsigned long long>(span.offset),
                                    static_cast<unsigned long long>(span.length));
        out.append(line, static_cast<size_t>(n));
    }
    progress.Clear();
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    // Unreadable ranges are named after the spans, which are all printed.
    return splitter.Damage().empty() ? kExitOk : Fail(path + ": " + splitter.DamageText());
}
