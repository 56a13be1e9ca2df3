#pragma once

#include <string>

#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/mailbox/MessageFolder.h"

class MessageFileWriter;
class OutputFolder;

// Saves a message folder (mailbox.path holds cur/) as an mbox mailbox is saved: each message
// file, in name order, byte for byte as 0.eml, 1.eml, ... in the same output folder and with the
// same outcomes. A message file that cannot be opened or read fails the mailbox, after the
// others were written, and the reason names it ("cannot open", "cannot read"); its unreadable
// sectors are zeros in its copy, every readable byte at its offset.
[[nodiscard]] MailboxExportResult ExportMessageFolder(const MailboxRef& mailbox,
                                                      const std::string& outputRoot,
                                                      ProgressSink* progress);
// The same below a root held open since the save made it.
[[nodiscard]] MailboxExportResult ExportMessageFolder(const MailboxRef& mailbox,
                                                      const OutputFolder& root,
                                                      ProgressSink* progress);
// The same with a given reader (its opener a test seam) and writer.
[[nodiscard]] MailboxExportResult ExportMessageFolder(MessageFolderReader& reader,
                                                      const MailboxRef& mailbox,
                                                      const std::string& outputRoot,
                                                      ProgressSink* progress,
                                                      MessageFileWriter& writer);
[[nodiscard]] MailboxExportResult ExportMessageFolder(MessageFolderReader& reader,
                                                      const MailboxRef& mailbox,
                                                      const OutputFolder& root,
                                                      ProgressSink* progress,
                                                      MessageFileWriter& writer);
