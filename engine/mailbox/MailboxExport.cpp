// ExportSpans of MailboxSplitter: the spans of the split mailbox as numbered .eml files.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/mime/MozillaStatus.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr char kSeparator = '/';
// After a failed block read the block is read again in pieces of this size, so that only the
// unreadable sectors go missing.
constexpr uint64_t kSector = 512;
// Largest kernel copy asked for at once (sendfile moves at most about 2 GiB per call).
constexpr uint64_t kKernelCopySize = uint64_t{1} << 30;

// Makes the new folder name in parent; when the name is taken (a mailbox of the same name saved
// earlier in this save), the next free "name (2)", "name (3)", ... instead, noted in note.
bool MakeFreeFolder(const OutputFolder& parent, const std::string& name, OutputFolder& folder,
                    std::string& note) {
    std::string chosen;
    return MakeUnderFreeName(
        name, "folder",
        [&](const std::string& candidate) {
            return folder.MakeNew(parent, candidate, FolderAccess::Shared);
        },
        chosen, note);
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

// The ranges of both lists in file order, overlapping and adjacent ones merged.
std::vector<ByteRange> MergedRanges(std::vector<ByteRange> ranges,
                                    const std::vector<ByteRange>& more) {
    ranges.insert(ranges.end(), more.begin(), more.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (!merged.empty() && range.offset <= merged.back().offset + merged.back().length) {
            ByteRange& last = merged.back();
            last.length =
                std::max(last.offset + last.length, range.offset + range.length) - last.offset;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

// Copies spans from the source to files. When the source is an open file, the kernel copies
// each span straight into its file; whatever it does not copy (a writer without that path, a
// failure) is served from one large read block, shared by consecutive messages, with one write
// per block a span touches. That path tells unreadable pieces from failed writes: a block whose
// read fails is read again sector by sector, and the sectors that still fail are written as
// zero bytes and recorded, so a damaged message keeps its length and every readable byte.
class CSpanCopier {
public:
    enum class End {
        Whole,          // every byte of the span is in the file (unreadable sectors as zeros)
        Unreadable,     // not one byte of the span could be read: the file holds nothing of it
        Failed,         // the file could not be created or fully written
        SourceChanged,  // the mailbox no longer holds the span the split found
    };

    CSpanCopier(ByteReader& source, const FileHandle* sourceFile, MessageFileWriter& writer)
        : m_source(source),
          m_sourceFile(sourceFile),
          m_writer(writer),
          m_buffer(kExportBlockSize) {}

    // Copies span into the new file name of folder; startsWithSeparator: the split found a
    // separator line at its start. Nothing is created when the source changed before it.
    End Copy(const MessageSpan& span, bool startsWithSeparator, const OutputFolder& folder,
             const std::string& name) {
        m_error = 0;
        if (!m_buffer.IsValid()) {
            m_error = ENOMEM;
            return End::Failed;
        }
        if (Changed(span, startsWithSeparator)) {
            return End::SourceChanged;
        }
        errno = 0;  // a writer that fails without saying why leaves no stale reason
        if (!m_writer.CreateIn(folder, name)) {
            m_error = errno;
            return End::Failed;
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
        End result = End::Whole;
        while (pos < end) {
            if ((pos < m_blockStart || pos >= m_blockStart + m_blockLength) && !FillAt(pos)) {
                result = End::SourceChanged;  // the file ended inside the span: it shrank
                break;
            }
            const uint64_t stop = std::min(end, m_blockStart + m_blockLength);
            const auto size = static_cast<size_t>(stop - pos);
            errno = 0;
            if (!m_writer.Write(m_buffer.data() + (pos - m_blockStart), size)) {
                m_error = errno;
                result = End::Failed;
                break;
            }
            pos = stop;
        }
        const bool closed = m_writer.Close();
        if (!closed && m_error == 0) {
            m_error = errno;
        }
        if (!closed && result == End::Whole) {
            return End::Failed;
        }
        return result == End::Whole && Unread(span) >= span.length && span.length > 0
                   ? End::Unreadable
                   : result;
    }

    // The system's error of the last failed create or write; 0 when none was reported.
    [[nodiscard]] int LastWriteError() const { return m_error; }
    // The sectors that could not be read, in the order met (a range may be met twice).
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_damage; }

private:
    // The bytes of span inside the unreadable ranges recorded so far (a block read for an
    // earlier message may have met them).
    [[nodiscard]] uint64_t Unread(const MessageSpan& span) const {
        std::vector<ByteRange> inside;
        const uint64_t end = span.offset + span.length;
        for (const ByteRange& range : m_damage) {
            const uint64_t low = std::max(span.offset, range.offset);
            const uint64_t high = std::min(end, range.offset + range.length);
            if (high > low) {
                inside.push_back({low, high - low});
            }
        }
        uint64_t unread = 0;
        for (const ByteRange& range : MergedRanges(std::move(inside), {})) {
            unread += range.length;
        }
        return unread;
    }

    // True when the source is shorter than the span's end, or no longer holds "From " where the
    // split found a separator line. A read that fails says nothing about a change: the copy
    // meets it and records it.
    bool Changed(const MessageSpan& span, bool startsWithSeparator) {
        std::array<std::byte, 5> head{};
        if (span.length > 0 &&
            m_source.ReadAt(span.offset + span.length - 1, std::span(head).first(1)) == 0) {
            return true;
        }
        if (!startsWithSeparator) {
            return false;
        }
        size_t got = 0;
        while (got < head.size()) {
            const int64_t n = m_source.ReadAt(span.offset + got, std::span(head).subspan(got));
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                return true;
            }
            got += static_cast<size_t>(n);
        }
        return std::memcmp(head.data(), "From ", head.size()) != 0;
    }

    // Reads the block at pos; after a failure, sector by sector, zero-filling and recording the
    // sectors that still fail. False when the source ends at pos.
    bool FillAt(uint64_t pos) {
        m_blockLength = 0;
        m_blockStart = pos;
        const int64_t got = m_source.ReadAt(pos, {m_buffer.data(), m_buffer.size()});
        if (got >= 0) {
            m_blockLength = static_cast<uint64_t>(got);
            return got > 0;
        }
        size_t filled = 0;
        while (filled < m_buffer.size()) {
            const uint64_t at = pos + filled;
            const size_t piece = static_cast<size_t>(
                std::min<uint64_t>(kSector - at % kSector, m_buffer.size() - filled));
            const int64_t n = ReadPiece(at, {m_buffer.data() + filled, piece});
            if (n < 0) {
                std::memset(m_buffer.data() + filled, 0, piece);
                m_damage.push_back({at, piece});
                filled += piece;
                continue;
            }
            filled += static_cast<size_t>(n);
            if (static_cast<size_t>(n) < piece) {
                break;  // the end of the source
            }
        }
        m_blockLength = filled;
        return filled > 0;
    }

    // Fills into from at; the count read (fewer at the end of the source), or -1 on a failure.
    int64_t ReadPiece(uint64_t at, std::span<std::byte> into) {
        size_t got = 0;
        while (got < into.size()) {
            const int64_t n = m_source.ReadAt(at + got, into.subspan(got));
            if (n < 0) {
                return -1;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(got);
    }

    ByteReader& m_source;
    const FileHandle* m_sourceFile;
    MessageFileWriter& m_writer;
    CAlignedBuffer m_buffer;
    uint64_t m_blockStart = 0;
    uint64_t m_blockLength = 0;
    int m_error = 0;
    std::vector<ByteRange> m_damage;
};

// ExportSpans after the source is open; sourceFile is null when source is no file.
MailboxExportResult ExportSpanList(const MailboxSplitter& split, ByteReader& source,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const std::string& outputRoot, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    const std::vector<MessageSpan>& spans = split.Spans();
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
    uint64_t writeFailures = 0;
    int writeError = 0;
    bool changed = false;
    for (uint64_t n = 0; n < count && !changed; ++n) {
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
        const auto index = static_cast<size_t>(n);
        // A failed file does not stop the others: the mailbox is reported failed at the end. A
        // changed source does: its later spans name bytes that are no longer there.
        const CSpanCopier::End end =
            copier.Copy(spans[index], split.StartsWithSeparator(index), folder, partName);
        switch (end) {
            case CSpanCopier::End::Whole:
                if (folder.RenameNoReplace(partName, name)) {
                    ++result.messagesWritten;
                    // The split saw most heads already; only the others are read again.
                    const MailboxSplitter::Deleted deleted = split.RecordedDeleted(index);
                    if (deleted == MailboxSplitter::Deleted::Unknown
                            ? MozillaStatus::ReadFrom(source, spans[index]).Deleted()
                            : deleted == MailboxSplitter::Deleted::Yes) {
                        ++result.deletedWritten;
                    }
                } else {
                    ++partFiles;
                    ++writeFailures;
                    writeError = writeError != 0 ? writeError : errno;
                }
                break;
            case CSpanCopier::End::Unreadable:
                ++partFiles;  // the damage names it; its name shows it holds nothing
                break;
            case CSpanCopier::End::SourceChanged:
            case CSpanCopier::End::Failed:
                changed = end == CSpanCopier::End::SourceChanged;
                if (!changed) {
                    ++writeFailures;
                    writeError = writeError != 0 ? writeError : copier.LastWriteError();
                }
                if (PathExistsNoFollow(folder.Path() + kSeparator + partName)) {
                    ++partFiles;
                }
                break;
        }
        if (progress != nullptr && !changed) {
            progress->OnProgress(MailboxSplitter::ProgressPercent(count, n + 1));
        }
    }
    result.partFiles = partFiles;
    const std::string damage =
        MailboxSplitter::DescribeDamage(MergedRanges(split.Damage(), copier.Damage()), spans);
    std::vector<std::string> reasons;
    if (changed) {
        result.outcome = ExportOutcome::SourceChanged;
        reasons.push_back(std::string(kSourceChanged) + "; " +
                          std::to_string(result.messagesWritten) + " of " + std::to_string(count) +
                          " messages saved");
    } else if (writeFailures > 0) {
        result.outcome = ExportOutcome::Incomplete;
        std::string text = std::to_string(writeFailures) + " of " + std::to_string(count) +
                           " messages could not be written in full";
        if (writeError != 0) {
            text += " (" + OutputErrorText(writeError) + ")";
        }
        reasons.push_back(std::move(text));
    } else if (!damage.empty()) {
        result.outcome = ExportOutcome::Damaged;
    } else {
        result.outcome = ExportOutcome::Saved;
        return result;
    }
    if (!damage.empty()) {
        reasons.push_back(damage);
    }
    if (partFiles > 0) {
        reasons.push_back(std::to_string(partFiles) +
                          (partFiles == 1 ? " incomplete file is" : " incomplete files are") +
                          " kept with the name ending .eml.part");
    }
    if (!result.note.empty()) {
        reasons.push_back(result.note);
    }
    for (const std::string& reason : reasons) {
        result.reason += (result.reason.empty() ? "" : "; ") + reason;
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
    if (m_source.IsOpen()) {
        CFileReader reader(m_source);
        return WithEmptyNamed(
            ExportSpanList(*this, reader, &m_source, mailbox, outputRoot, progress, writer));
    }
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
        ExportSpanList(*this, reader, &file, mailbox, outputRoot, progress, writer));
}

MailboxExportResult MailboxSplitter::ExportSpans(ByteReader& source, const MailboxRef& mailbox,
                                                 const std::string& outputRoot,
                                                 ProgressSink* progress,
                                                 MessageFileWriter& writer) const {
    return WithEmptyNamed(
        ExportSpanList(*this, source, nullptr, mailbox, outputRoot, progress, writer));
}

MailboxExportResult MailboxSplitter::WithEmptyNamed(MailboxExportResult result) const {
    // A file that is not empty but yielded no message is never a silent success.
    if (NoMessagesFound() && result.outcome == ExportOutcome::Saved) {
        result.outcome = ExportOutcome::Incomplete;
        result.reason = kNoMessagesFound;
    }
    return result;
}
