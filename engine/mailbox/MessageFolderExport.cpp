#include "engine/mailbox/MessageFolderExport.h"

#include "engine/mailbox/MailboxExport.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"

MailboxExportResult ExportMessageFolder(const MailboxRef& mailbox, const std::string& outputRoot,
                                        ProgressSink* progress) {
    MessageFolderReader reader;
    DiskMessageFileWriter writer;
    return ExportMessageFolder(reader, mailbox, outputRoot, progress, writer);
}

MailboxExportResult ExportMessageFolder(const MailboxRef& mailbox, const OutputFolder& root,
                                        ProgressSink* progress) {
    MessageFolderReader reader;
    DiskMessageFileWriter writer;
    return ExportMessageFolder(reader, mailbox, root, progress, writer);
}

MailboxExportResult ExportMessageFolder(MessageFolderReader& reader, const MailboxRef& mailbox,
                                        const std::string& outputRoot, ProgressSink* progress,
                                        MessageFileWriter& writer) {
    MailboxExportResult result;
    if (!reader.Load(mailbox.path, result.reason)) {
        result.outcome = ExportOutcome::SourceUnavailable;
        return result;
    }
    OutputFolder root;
    if (!OpenExportRoot(outputRoot, root, result)) {
        return result;
    }
    return ExportMessageFolder(reader, mailbox, root, progress, writer);
}

MailboxExportResult ExportMessageFolder(MessageFolderReader& reader, const MailboxRef& mailbox,
                                        const OutputFolder& root, ProgressSink* progress,
                                        MessageFileWriter& writer) {
    MailboxExportResult result;
    if (reader.Spans().empty() && !reader.Load(mailbox.path, result.reason)) {
        result.outcome = ExportOutcome::SourceUnavailable;
        return result;
    }
    // The messages laid end to end are a mailbox whose spans are the files: the export of mbox
    // spans, with its output safety and its damaged-disk reading, copies them.
    MailboxSplitter spans(nullptr);
    for (const MessageSpan& span : reader.Spans()) {
        spans.AppendSpan(span);
    }
    result = ExportEml(spans, reader, mailbox, root, progress, writer);
    for (const std::string& failure : reader.Failures()) {
        result.reason += result.reason.empty() ? failure : "; " + failure;
    }
    return result;
}
