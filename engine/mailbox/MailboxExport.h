#pragma once

#include <string>

#include "engine/base/ByteReader.h"
#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"

class FileHandle;
class MailboxSplitter;
class MessageFileWriter;
class OutputFolder;

// A split mailbox saved as numbered .eml files, one per span, byte for byte.
//
// Writes every span as 0.eml, 1.eml, ... in the mailbox's folder below outputRoot (made 0700
// when missing): for a profile mailbox the folder mirrors its relative path without the first
// component, for a picked file it is named after the file and must be new. The source is the
// handle given to the split's KeepSource, else mailbox.path opened exclusively; it is never
// written. Reports the percent of messages written after each file. Fails when the source cannot
// be opened (nothing is created), when the mailbox folder cannot be made or already holds another
// mailbox's messages (two folders that meet once the first component is dropped), and also,
// after every other file was attempted, when a message file could not be created or fully
// written. Unreadable sectors (met by the split or by the export) are retried sector by sector
// and written as zero bytes, so every readable byte keeps its offset; the mailbox then fails
// naming them. Before each message the source is checked: when it has shrunk below the span's
// end, or a span that began with a separator line no longer does, the mailbox changed since the
// split and the export ends there (SourceChanged); the files written before stay whole. Files get
// their final names in batches, each after one flush of the file system: a file the writer made
// without a name (TakeUnnamed) is named from the open file; any other was written as ".part" and
// is renamed, and the name is then checked to name the file written (a ".part" swapped for a
// link fails the mailbox). A file that cannot be finished keeps a ".part" name. The folder is
// flushed after each batch. A non-empty mailbox that held no message fails with
// MailboxSplitter::kNoMessagesFound.
//
// Thread: the caller's; the split is only read and must not be splitting meanwhile.
[[nodiscard]] MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                                            const std::string& outputRoot, ProgressSink* progress);
[[nodiscard]] MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                                            const std::string& outputRoot, ProgressSink* progress,
                                            MessageFileWriter& writer);
// The same below a root held open since the save made it: nothing is written through the root's
// path, so a root renamed or replaced meanwhile never receives the messages.
[[nodiscard]] MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                                            const OutputFolder& root, ProgressSink* progress);
// The same from a reader standing for mailbox.path (tests, a message folder's files).
[[nodiscard]] MailboxExportResult ExportEml(const MailboxSplitter& split, ByteReader& source,
                                            const MailboxRef& mailbox,
                                            const std::string& outputRoot, ProgressSink* progress,
                                            MessageFileWriter& writer);
[[nodiscard]] MailboxExportResult ExportEml(const MailboxSplitter& split, ByteReader& source,
                                            const MailboxRef& mailbox, const OutputFolder& root,
                                            ProgressSink* progress, MessageFileWriter& writer);

// Splits the open mailbox source with split (made with the save's progress sink, which then
// gets the percent of the mailbox read and its stop request) and saves it as ExportEml does, in
// the same pass: each message is written from the bytes the split reads, so the mailbox is read
// once. What the split meets is handled as ExportEml handles it (unreadable sectors as zeros,
// named; a mailbox that shrinks is SourceChanged). Stopped ends the save after the message being
// read; a split that fails part way (memory) keeps the files written and fails with its reason.
[[nodiscard]] MailboxExportResult SplitAndExportEml(MailboxSplitter& split,
                                                    const FileHandle& source,
                                                    const MailboxRef& mailbox,
                                                    const OutputFolder& root,
                                                    ProgressSink* progress);
// The same from a reader of size bytes standing for mailbox.path (tests).
[[nodiscard]] MailboxExportResult SplitAndExportEml(MailboxSplitter& split, ByteReader& source,
                                                    uint64_t size, const MailboxRef& mailbox,
                                                    const OutputFolder& root,
                                                    ProgressSink* progress,
                                                    MessageFileWriter& writer);
