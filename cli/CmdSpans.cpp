#include <cstdio>

#include "cli/CliCommon.h"
#include "engine/mailbox/MailboxMessages.h"

int RunSpans(CliArgs args) {
    constexpr std::string_view kUsage = "spans MAILBOX";
    if (args.size() != 1) {
        return UsageError("spans takes exactly one mailbox", kUsage);
    }
    const std::string path = args[0];
    CTerminalProgress progress("splitting");
    MailboxMessages messages;
    // A message folder's spans are its files laid end to end, in name order.
    if (std::string reason; !messages.Open(path, &progress, reason)) {
        progress.Clear();
        return Fail(reason);
    }
    std::string out;
    out.reserve(messages.Count() * 24);
    char line[48];
    for (const MessageSpan& span : messages.Spans()) {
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
    const std::string damage = messages.DamageText();
    return damage.empty() ? kExitOk : Fail(path + ": " + damage);
}
