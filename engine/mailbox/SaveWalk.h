#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"

class MailboxSplitter;
class OutputFolder;

// How a save writes each mailbox.
enum class SaveFormat {
    EmlFiles,  // a folder per mailbox holding one numbered .eml file per message
    Mbox,      // one mbox file per mailbox (MboxExport.h), to import into a mail program
};

// One row of the saving log: where the mailbox went and how its export ended.
struct SaveLogRow {
    std::string outputFolder;  // the save's output root
    bool success = false;
    std::string mailbox;  // the mailbox: its path in the profile, or the picked file's path
    std::string reason;   // why it failed, in words; on success a note (a name clash resolved)
    // On success, what was saved but may not be whole ("3 of 40 messages damaged"); empty when
    // every message is whole. The CLI counts such a row as damage.
    std::string warning;
    // The folder holding the mailbox's message files, or its mbox file; empty when none was made.
    std::string mailboxFolder;
    uint64_t messagesWritten = 0;  // message files saved in full (see MailboxExportResult)
    uint64_t deletedWritten = 0;   // of those, messages deleted in Thunderbird, not compacted
    // SourceUnavailable when the mailbox could not be opened; every other outcome means the
    // output root was made (or found) for it.
    ExportOutcome outcome = ExportOutcome::SourceUnavailable;
};

// The counts of a save's totals line, which the CLI and the GUI's saving log both show.
struct SaveTotals {
    // What the save wrote: mailboxes (with their messages) or found files.
    enum class Unit { Mailboxes, Files };
    Unit unit = Unit::Mailboxes;
    uint64_t saved = 0;  // mailboxes or files saved
    uint64_t total = 0;  // mailboxes or files the save was asked for
    uint64_t messages = 0;
    uint64_t deleted = 0;       // of messages, those deleted in Thunderbird, not compacted
    uint64_t withWarnings = 0;  // saved mailboxes whose messages may not all be whole
    uint64_t rebuilt = 0;       // of messages, those rebuilt from Thunderbird's search database
    // Ticked folders left out of saved and total: only their index remembers their messages.
    uint64_t nothingToSave = 0;
};

// "Saved 9 of 10 mailboxes, 1,234 messages (5 rebuilt from the search index) (37 deleted);
// 2 mailboxes with warnings": each count in brackets only when not 0, the warnings only when
// some; "; 1 folder with nothing to save" only when some.
// Files without messages: "Saved 1 of 2 files".
[[nodiscard]] std::string SaveTotalsText(const SaveTotals& totals);

// What a save did: one row per mailbox, in walk order.
struct SaveWalkResult {
    std::vector<SaveLogRow> rows;
    // True when the progress sink asked to stop: rows then end with the stopped mailbox, and the
    // mailboxes after it were not touched.
    bool stopped = false;
    // True when every mailbox was saved (also when there was none).
    [[nodiscard]] bool AllSaved() const;
    // Saved rows whose warning is not empty.
    [[nodiscard]] size_t MailboxesWithWarnings() const;
    // Every mailbox saved and none with a warning: what exit code 0 stands for.
    [[nodiscard]] bool AllWhole() const { return AllSaved() && MailboxesWithWarnings() == 0; }
    [[nodiscard]] size_t MailboxesSaved() const;
    [[nodiscard]] uint64_t MessagesWritten() const;
    [[nodiscard]] uint64_t DeletedWritten() const;
    // SaveTotalsText of this save.
    [[nodiscard]] std::string TotalsText() const;
};

// Why the ticked mailboxes cannot be saved into destination, checked before the first write:
// it must be an existing folder the user may write to, that other users may not change (see
// IsFolderSharedWithOthers), with room for the mailboxes' bytes.
// Empty when the save may start.
[[nodiscard]] std::string CheckSaveDestination(const std::string& destination,
                                               const std::vector<MailboxRef>& mailboxes);

// What saving the ticked mailboxes into destination takes, as the save option dialog shows it.
struct SaveSummary {
    size_t mailboxes = 0;
    uint64_t bytes = 0;  // the mailbox files' total size
    // Messages counted in the mailboxes already listed; the whole count when messagesKnown.
    uint64_t messages = 0;
    bool messagesKnown = false;
    std::optional<uint64_t> freeBytes;  // at the destination; empty when unknown
    std::string problem;                // CheckSaveDestination's reason; empty when usable
};

// listedCounts: the message count of each mailbox listed so far, by mailbox file path.
[[nodiscard]] SaveSummary SummarizeSave(const std::string& destination,
                                        const std::vector<MailboxRef>& mailboxes,
                                        const std::map<std::string, uint64_t>& listedCounts);

// What a save is doing with a mailbox file, for the GUI's and the command line's bars: a mailbox
// saved as .eml files is split and written in one pass; an mbox save splits, then exports.
enum class SaveStep : uint8_t { SplitAndExport, Split, Export };

struct SaveWalkHooks {
    // Called as each step of a mailbox file starts: SplitAndExport, or Split then Export. The
    // split's progress (the percent of the mailbox read) and the export's both go to
    // exportProgress.
    std::function<void(const MailboxRef&, SaveStep)> startStep;
    // Tests only: splits the mailbox in place of the walk and hands back its splitter, or null
    // when the mailbox cannot be opened; the save then exports it (in two passes for either
    // format). A splitter holding its source (SplitMailboxFile does) is exported from that open
    // file; a split that failed (SplitError) is a Fail row and nothing is exported.
    std::function<std::unique_ptr<MailboxSplitter>(const MailboxRef&)> splitMailbox;
    // Receives each export's progress (the saving log); may be null. Its stop request ends the
    // walk between messages: a mailbox whose split was cut short is not exported.
    ProgressSink* exportProgress = nullptr;
    // Receives each row as soon as its mailbox is done, in walk order.
    std::function<void(const SaveLogRow&)> addLogRow;
};

// Opens path exclusively and splits it (progress to progress, which may be null); the open file
// stays with the splitter (KeepSource), so the export reads what the split read. Null when it
// cannot be opened.
[[nodiscard]] std::unique_ptr<MailboxSplitter> SplitMailboxFile(const std::string& path,
                                                                ProgressSink* progress);

// The save of the ticked mailboxes, shared by the GUI's saving thread and the command line: for
// each mailbox in order, split it, export it below outputRoot in format and add one log row. An
// index file, or a file that is not mail, is a Fail row with the reason and nothing is written; a
// message folder (see MessageFolder.h) is saved file by file without the split hook, as .eml
// files in either format. A saved mailbox with damaged or possibly incomplete messages carries a
// warning; a leftover (MailFolderNames.h) says what it is in its reason.
SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const std::string& outputRoot, const SaveWalkHooks& hooks,
                                    SaveFormat format = SaveFormat::EmlFiles);
// The same below a root held open since the save made it (CreateRecoveredRoot): everything is
// written through that handle, never through the root's path.
SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const OutputFolder& outputRoot, const SaveWalkHooks& hooks,
                                    SaveFormat format = SaveFormat::EmlFiles);
