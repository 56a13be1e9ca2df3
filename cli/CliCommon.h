#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Sinks.h"

// Exit codes of every sub-command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using CliArgs = std::span<char* const>;

// Prints "mailvane-cli: <text>" on standard error, its control characters escaped as LineField
// does, and returns kExitFailed.
int Fail(std::string_view text);
// Prints the usage error and the usage line of the sub-command; returns kExitUsage.
int UsageError(std::string_view text, std::string_view usage);
// "cannot open <path>: <reason>" for the errno of a failed open ("in use" for a held lock).
std::string OpenErrorText(const std::string& path, int error);

// A name for one field of line-based output: control characters (a newline, a TAB, ...) and the
// backslash are written as C escapes (\n, \t, \\, \x1b), so that a name never breaks a line
// or a column.
std::string LineField(std::string_view text);

// Draws progress as a bar on standard error, only when that is a terminal.
class CTerminalProgress final : public ProgressSink {
public:
    explicit CTerminalProgress(std::string label);
    ~CTerminalProgress() override;
    CTerminalProgress(const CTerminalProgress&) = delete;
    CTerminalProgress& operator=(const CTerminalProgress&) = delete;
    void OnProgress(int percent) override { Draw(percent); }
    void SetLabel(std::string label);
    // Erases the bar, so that output to the same terminal starts on a clean line; the next
    // progress message draws it again.
    void Clear();

private:
    void Draw(int percent);

    std::string m_label;
    bool m_enabled;
    bool m_drawn = false;
    int m_last = -1;
};

// Sub-commands; each takes the arguments after its own name.
int RunSpans(CliArgs args);
int RunList(CliArgs args);
int RunShow(CliArgs args);
int RunTree(CliArgs args);
int RunExport(CliArgs args);
int RunProfiles(CliArgs args);
int RunDrives(CliArgs args);
int RunScan(CliArgs args);
int RunIndex(CliArgs args);
int RunGloda(CliArgs args);

class MailboxMessages;
// The rows of the .msf index beside the mailbox at path that the mailbox does not hold (all of
// them when messages is null: the mailbox could not be opened), printed as list rows numbered
// from firstN with "indexOnly":true. kExitOk when there were none (an index that cannot be read
// only gets a note on standard error); else the failure, in words.
int ListIndexOnlyRows(const std::string& path, MailboxMessages* messages, size_t firstN);

struct MailboxRef;
// export --with-index: the messages the profile's search database holds that their mailboxes
// (the ticked ones, or every folder when everyFolder) lost, rebuilt below root with a log line
// each folder. kExitOk when all were saved (or there was nothing to rebuild).
int SaveRebuiltFromIndex(const std::string& profile, const std::vector<MailboxRef>& ticked,
                         bool everyFolder, const std::string& root);
int RunDisk(CliArgs args);
