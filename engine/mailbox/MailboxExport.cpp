// ExportSpans of MailboxSplitter: the spans of the split mailbox as numbered .eml files.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr char kSeparator = '/';
// After a failed block read the span is retried in pieces of this size, so that only the
// unreadable pieces go missing.
constexpr size_t kPieceSize = 8192;
// Largest kernel copy asked for at once (sendfile moves at most about 2 GiB per call).
constexpr uint64_t kKernelCopySize = uint64_t{1} << 30;

bool MakeDirectory(const std::string& path) {
    return MakeFolder(path, FolderAccess::Shared);
}

bool IsDirectory(const std::string& path) {
    return KindOfPath(path) == EntryKind::Folder;
}

// A name that stays inside its parent folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(kSeparator) == std::string_view::npos;
}

// The mailbox folder below root, made on disk; empty when it cannot be made, with the reason.
// A picked file's folder is named after the file and must be new, so two files of the same name
// never mix. A profile mailbox's folder mirrors the relative path without its first component
// (Mail, ImapMail, ...) and must not hold the messages of another mailbox yet.
std::string MakeMailboxFolder(const std::string& root, const MailboxRef& mailbox,
                              std::string& reason) {
    const std::string& relative = mailbox.relativePath;
    if (mailbox.kind == MailboxKind::PickedFile) {
        const std::string name = relative.substr(relative.rfind(kSeparator) + 1);
        const std::string folder = root + kSeparator + name;
        if (IsPlainName(name) && MakeDirectory(folder)) {
            return folder;
        }
        reason = "cannot create the output folder " + folder +
                 (IsPlainName(name) ? ": " + std::string(std::strerror(errno)) : std::string());
        return {};
    }
    const size_t first = relative.find(kSeparator);
    std::string_view rest = relative;
    if (first != std::string::npos) {
        rest.remove_prefix(first + 1);
    }
    std::string folder = root;
    while (true) {
        const size_t end = rest.find(kSeparator);
        const std::string_view component = rest.substr(0, end);
        if (!IsPlainName(component)) {
            reason = "the mailbox path " + relative + " names no folder below the output folder";
            return {};
        }
        folder += kSeparator;
        folder += component;
        MakeDirectory(folder);  // an existing folder is fine
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // Dropping the first component can make two mailboxes meet (Mail/host/Trash of a POP
    // account and ImapMail/host/Trash of an IMAP account on the same host): the second must not
    // write its messages over the first's, so a folder that already holds one fails.
    if (!IsDirectory(folder)) {
        reason = "cannot create the output folder " + folder;
        return {};
    }
    if (PathExistsNoFollow(folder + kSeparator + "0.eml")) {
        reason = "the output folder " + folder + " already holds another mailbox's messages";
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
    bool Copy(const MessageSpan& span, const std::string& path) {
        if (!m_buffer.IsValid() || !m_writer.Create(path)) {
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
            if (!m_writer.Write(m_buffer.data() + (pos - m_blockStart), size)) {
                ok = false;
                break;
            }
            pos = stop;
        }
        return m_writer.Close() && ok;
    }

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
};

// ExportSpans after the source is open; sourceFile is null when source is no file.
MailboxExportResult ExportSpanList(const std::vector<MessageSpan>& spans, ByteReader& source,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const std::string& outputRoot, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    MailboxExportResult result;
    // The copies are as private as the profile they come from (Thunderbird keeps it 0700): the
    // output root is the owner's alone, whatever lies below it. It exists already when an
    // earlier mailbox of the same save made it.
    (void)MakeFolder(outputRoot, FolderAccess::OwnerOnly);
    result.outputFolder = outputRoot;

    result.mailboxFolder = MakeMailboxFolder(outputRoot, mailbox, result.reason);
    if (result.mailboxFolder.empty()) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }

    CSpanCopier copier(source, sourceFile, writer);
    const auto count = static_cast<uint64_t>(spans.size());
    for (uint64_t n = 0; n < count; ++n) {
        // Between messages only: every file written stays whole.
        if (progress != nullptr && progress->StopRequested()) {
            result.outcome = ExportOutcome::Stopped;
            result.reason = StoppedText(result.messagesWritten, count);
            return result;
        }
        const std::string path = result.mailboxFolder + kSeparator + std::to_string(n) + ".eml";
        // A failed file does not stop the others: the mailbox is reported failed at the end.
        if (copier.Copy(spans[static_cast<size_t>(n)], path)) {
            ++result.messagesWritten;
        }
        if (progress != nullptr) {
            progress->OnProgress(MailboxSplitter::ProgressPercent(count, n + 1));
        }
    }
    if (result.messagesWritten == count) {
        result.outcome = ExportOutcome::Saved;
    } else {
        result.outcome = ExportOutcome::Incomplete;
        result.reason = std::to_string(count - result.messagesWritten) + " of " +
                        std::to_string(count) + " messages could not be read or written in full";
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
    return ExportSpanList(m_spans, reader, &file, mailbox, outputRoot, progress, writer);
}

MailboxExportResult MailboxSplitter::ExportSpans(ByteReader& source, const MailboxRef& mailbox,
                                                 const std::string& outputRoot,
                                                 ProgressSink* progress,
                                                 MessageFileWriter& writer) const {
    return ExportSpanList(m_spans, source, nullptr, mailbox, outputRoot, progress, writer);
}
