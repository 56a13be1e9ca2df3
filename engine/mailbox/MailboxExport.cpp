// ExportSpans of MailboxSplitter: the spans of the split mailbox as numbered .eml files.

#include <algorithm>
#include <cerrno>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr char kSeparator = '/';
// After a failed block read the span is retried in pieces of this size, so that only the
// unreadable pieces go missing.
constexpr size_t kPieceSize = 8192;
// Largest kernel copy asked for at once (sendfile moves at most about 2 GiB per call).
constexpr uint64_t kKernelCopySize = uint64_t{1} << 30;

// Makes the new folder name in parent; when the name is taken (a mailbox of the same name saved
// earlier in this save), the next free "name (2)", "name (3)", ... instead, noted in note.
bool MakeFreeFolder(const OutputFolder& parent, const std::string& name, OutputFolder& folder,
                    std::string& note) {
    for (unsigned n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        if (folder.MakeNew(parent, candidate, FolderAccess::Shared)) {
            if (n > 1) {
                note = "the output folder name " + name + " was taken; saved as " + candidate;
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// The mailbox folder below root, made on disk and opened; closed when it cannot be made, with
// the reason. A picked file's folder is named after the file; a profile mailbox's folder mirrors
// the relative path without its first component (Mail, ImapMail, ...). Either way the mailbox's
// own folder is new: dropping the first component can make two mailboxes meet (Mail/host/Trash
// and ImapMail/host/Trash), and two picked files may share a name, so the later one gets the
// next free name and never mixes its messages with another's.
OutputFolder MakeMailboxFolder(const OutputFolder& root, const MailboxRef& mailbox,
                               std::string& reason, std::string& note) {
    LayoutParent parent(root);
    if (!parent.Open(mailbox, reason)) {
        return {};
    }
    OutputFolder folder;
    if (!MakeFreeFolder(parent.Folder(), parent.LeafName(), folder, note)) {
        reason = "cannot create the output folder " + parent.Folder().Path() + kSeparator +
                 parent.LeafName() + ": " + OutputErrorText(errno);
        return {};
    }
    return folder;
}

// Copies spans from the source to files. When the source is an open file, the kernel copies
// each span straight into its file; whatever it does not copy (a writer without that path, a
// failure) is served from one large read block, shared by consecutive messages, with one write
// per block a span touches. That path tells unreadable pieces from failed writes.
class CSpanCopier {
public:
    CSpanCopier(ByteReader& source, const FileHandle* sourceFile, MessageFileWriter& writer)
        : m_source(source),
          m_sourceFile(sourceFile),
          m_writer(writer),
          m_buffer(kExportBlockSize) {}

    // False when the file could not be created or fully written, or a piece was unreadable;
    // whatever could be copied is in the file.
    bool Copy(const MessageSpan& span, const OutputFolder& folder, const std::string& name) {
        m_error = 0;
        if (!m_buffer.IsValid()) {
            return false;
        }
        errno = 0;  // a writer that fails without saying why leaves no stale reason
        if (!m_writer.CreateIn(folder, name)) {
            m_error = errno;
            return false;
        }
        const uint64_t end = span.offset + span.length;
        uint64_t pos = span.offset;
        while (m_sourceFile != nullptr && pos < end) {
            const auto size = static_cast<size_t>(std::min<uint64_t>(end - pos, kKernelCopySize));
            const int64_t copied = m_writer.CopyFromFile(*m_sourceFile, pos, size);
            if (copied <= 0) {
                break;
            }
            pos += static_cast<uint64_t>(copied);
        }
        bool ok = true;
        while (pos < end) {
            if (pos < m_blockStart || pos >= m_blockStart + m_blockLength) {
                const Fill fill = FillAt(pos, end);
                if (fill == Fill::EndOfFile) {
                    ok = false;  // the mailbox is shorter than its spans
                    break;
                }
                if (fill == Fill::Unreadable) {
                    ok = false;
                    pos = std::min<uint64_t>(end, pos + kPieceSize);
                    continue;
                }
            }
            const uint64_t stop = std::min(end, m_blockStart + m_blockLength);
            const auto size = static_cast<size_t>(stop - pos);
            errno = 0;
            if (!m_writer.Write(m_buffer.data() + (pos - m_blockStart), size)) {
                m_error = errno;
                ok = false;
                break;
            }
            pos = stop;
        }
        const bool closed = m_writer.Close();
        if (!closed && m_error == 0) {
            m_error = errno;
        }
        return closed && ok;
    }

    // The system's error of the last failed create or write; 0 when none was reported.
    [[nodiscard]] int LastWriteError() const { return m_error; }

private:
    enum class Fill { Read, EndOfFile, Unreadable };

    // Reads a block at pos; after a failure, only the piece at pos (within the span).
    Fill FillAt(uint64_t pos, uint64_t spanEnd) {
        m_blockLength = 0;
        int64_t got = m_source.ReadAt(pos, {m_buffer.data(), m_buffer.size()});
        if (got < 0) {
            const auto piece = static_cast<size_t>(std::min<uint64_t>(kPieceSize, spanEnd - pos));
            got = m_source.ReadAt(pos, {m_buffer.data(), piece});
        }
        if (got <= 0) {
            return got == 0 ? Fill::EndOfFile : Fill::Unreadable;
        }
        m_blockStart = pos;
        m_blockLength = static_cast<uint64_t>(got);
        return Fill::Read;
    }

    ByteReader& m_source;
    const FileHandle* m_sourceFile;
    MessageFileWriter& m_writer;
    CAlignedBuffer m_buffer;
    uint64_t m_blockStart = 0;
    uint64_t m_blockLength = 0;
    int m_error = 0;
};

// ExportSpans after the source is open; sourceFile is null when source is no file.
MailboxExportResult ExportSpanList(const std::vector<MessageSpan>& spans, ByteReader& source,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const std::string& outputRoot, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    MailboxExportResult result;
    result.outputFolder = outputRoot;
    OutputFolder root;
    if (!OpenOutputRoot(outputRoot, root, result.reason)) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }

    const OutputFolder folder = MakeMailboxFolder(root, mailbox, result.reason, result.note);
    if (!folder.IsOpen()) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }
    result.mailboxFolder = folder.Path();

    CSpanCopier copier(source, sourceFile, writer);
    const auto count = static_cast<uint64_t>(spans.size());
    uint64_t partFiles = 0;
    int writeError = 0;
    for (uint64_t n = 0; n < count; ++n) {
        // Between messages only: every file written stays whole.
        if (progress != nullptr && progress->StopRequested()) {
            result.outcome = ExportOutcome::Stopped;
            result.reason = StoppedText(result.messagesWritten, count);
            return result;
        }
        // Written under a name no reader takes for a message and renamed only when whole: an
        // interrupted save (a full disk, a kill) never leaves a cut file with a final name.
        const std::string name = std::to_string(n) + ".eml";
        const std::string partName = name + ".part";
        // A failed file does not stop the others: the mailbox is reported failed at the end.
        if (copier.Copy(spans[static_cast<size_t>(n)], folder, partName)) {
            if (folder.RenameNoReplace(partName, name)) {
                ++result.messagesWritten;
            } else {
                ++partFiles;
                writeError = writeError != 0 ? writeError : errno;
            }
        } else {
            writeError = writeError != 0 ? writeError : copier.LastWriteError();
            if (PathExistsNoFollow(folder.Path() + kSeparator + partName)) {
                ++partFiles;
            }
        }
        if (progress != nullptr) {
            progress->OnProgress(MailboxSplitter::ProgressPercent(count, n + 1));
        }
    }
    result.partFiles = partFiles;
    if (result.messagesWritten == count) {
        result.outcome = ExportOutcome::Saved;
    } else {
        result.outcome = ExportOutcome::Incomplete;
        result.reason = std::to_string(count - result.messagesWritten) + " of " +
                        std::to_string(count) + " messages could not be read or written in full";
        if (writeError != 0) {
            result.reason += " (" + OutputErrorText(writeError) + ")";
        }
        if (partFiles > 0) {
            result.reason += "; " + std::to_string(partFiles) +
                             (partFiles == 1 ? " incomplete file is" : " incomplete files are") +
                             " kept with the name ending .eml.part";
        }
        if (!result.note.empty()) {
            result.reason += "; " + result.note;
        }
    }
    return result;
}

}  // namespace

MailboxExportResult MailboxSplitter::ExportSpans(const MailboxRef& mailbox,
                                                 const std::string& outputRoot,
                                                 ProgressSink* progress) const {
    DiskMessageFileWriter writer;
    return ExportSpans(mailbox, outputRoot, progress, writer);
}

MailboxExportResult MailboxSplitter::ExportSpans(const MailboxRef& mailbox,
                                                 const std::string& outputRoot,
                                                 ProgressSink* progress,
                                                 MessageFileWriter& writer) const {
    // Opened before anything is created: a mailbox in use leaves no trace in the output.
    FileHandle file = OpenMailboxFile(mailbox.path);
    if (!file.IsOpen()) {
        MailboxExportResult result;
        result.outcome = ExportOutcome::SourceUnavailable;
        result.reason = OpenFailureText(mailbox.path, errno);
        return result;
    }
    CFileReader reader(file);
    return WithEmptyNamed(
        ExportSpanList(m_spans, reader, &file, mailbox, outputRoot, progress, writer));
}

MailboxExportResult MailboxSplitter::ExportSpans(ByteReader& source, const MailboxRef& mailbox,
                                                 const std::string& outputRoot,
                                                 ProgressSink* progress,
                                                 MessageFileWriter& writer) const {
    return WithEmptyNamed(
        ExportSpanList(m_spans, source, nullptr, mailbox, outputRoot, progress, writer));
}

MailboxExportResult MailboxSplitter::WithEmptyNamed(MailboxExportResult result) const {
    // A file that is not empty but yielded no message is never a silent success.
    if (NoMessagesFound() && result.outcome == ExportOutcome::Saved) {
        result.outcome = ExportOutcome::Incomplete;
        result.reason = kNoMessagesFound;
    }
    return result;
}
