#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/base/Sinks.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/platform/FileIo.h"

// The messages of one mailbox, whichever shape it has on disk, for the list and the preview:
// an mbox file split into spans, or a message folder whose files are its messages. Each message
// is handed out as an open file and the span of it to read, so a list row reads only its header
// block in both shapes.
//
// Calling order: Open once (on a worker: an mbox file is split here, reporting to progress and
// stopping on its request), then Count, Span and Message, from one thread at a time. The mbox
// file stays open exclusively until the object goes.
class MailboxMessages {
public:
    // False, with the reason in words, when path is an index file or cannot be opened or listed.
    [[nodiscard]] bool Open(const std::string& path, ProgressSink* progress, std::string& reason);
    // The same for an mbox file, split from reader (size bytes) instead of the opened file: a
    // seam for reads that fail part way. The file is still opened and held as above.
    [[nodiscard]] bool Open(const std::string& path, ByteReader& reader, uint64_t size,
                            ProgressSink* progress, std::string& reason);

    [[nodiscard]] bool IsMessageFolder() const { return m_folder != nullptr; }
    [[nodiscard]] size_t Count() const { return Spans().size(); }
    // Where message index lies: in the mbox file, or in the message files laid end to end.
    [[nodiscard]] const std::vector<MessageSpan>& Spans() const;
    // The file holding message index and its span in that file; null when the message's file
    // cannot be opened (a message folder's; FailureText then says why). Valid until the next
    // call.
    [[nodiscard]] const FileHandle* Message(size_t index, MessageSpan& span);
    // The unreadable byte ranges the split of an mbox file met, in file order.
    [[nodiscard]] const std::vector<ByteRange>& Damage() const;
    // The unreadable byte ranges of an mbox file in words; empty when every byte was read.
    [[nodiscard]] std::string DamageText() const;
    // The file holding message index: the mbox file, or the message's own file.
    [[nodiscard]] std::string MessagePath(size_t index) const;
    // The reason the last Message call returned null.
    [[nodiscard]] const std::string& FailureText() const { return m_failure; }
    // Why the split of an mbox file failed part way (Open was false; the spans found before
    // that are kept); empty when it did not.
    [[nodiscard]] std::string SplitError() const;

    // Closes the mbox file, keeping the spans, so that another open (a save) may take it
    // exclusively. The next Message opens it again, and fails when it no longer has the size
    // the split read.
    void ReleaseFile();

private:
    [[nodiscard]] bool OpenAndSplit(const std::string& path, ByteReader* reader, uint64_t size,
                                    ProgressSink* progress, std::string& reason);
    [[nodiscard]] bool ReopenFile();

    std::string m_path;
    FileHandle m_file;
    uint64_t m_size = 0;  // of the mbox file, as split
    std::unique_ptr<MailboxSplitter> m_splitter;
    std::unique_ptr<MessageFolderReader> m_folder;
    FileHandle m_messageFile;
    std::string m_failure;
};
