#include "engine/mailbox/MailboxExport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/AlignedBuffer.h"
#include "engine/base/DamagedDiskReader.h"
#include "engine/base/ProgressPercent.h"
#include "engine/mailbox/ExportChecks.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr char kSeparator = '/';
// A batch of whole files is made durable with one flush of the file system, then renamed.
constexpr size_t kBatchFiles = 256;
constexpr uint64_t kBatchBytes = uint64_t{256} << 20;
// Largest kernel copy asked for at once (sendfile moves at most about 2 GiB per call).
constexpr uint64_t kKernelCopySize = uint64_t{1} << 30;

// Makes the new folder name in parent; when the name is taken (a mailbox of the same name saved
// earlier in this save), the next free "name (2)", "name (3)", ... instead, noted in note.
bool MakeFreeFolder(const OutputFolder& parent, const std::string& name, OutputFolder& folder,
                    std::string& note) {
    std::string chosen;
    if (!MakeUnderFreeName(
            name, "folder",
            [&](const std::string& candidate) {
                return folder.MakeNew(parent, candidate, FolderAccess::Shared);
            },
            chosen, note)) {
        return false;
    }
    (void)parent.Sync();  // the new folder's entry survives a power cut
    return true;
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
// per block a span touches. Blocks are read through the damaged-disk reader, so unreadable
// sectors are written as zero bytes and recorded: a damaged message keeps its length and every
// readable byte.
class CSpanCopier {
public:
    enum class End {
        Whole,          // every byte of the span is in the file (unreadable sectors as zeros)
        Unreadable,     // not one byte of the span could be read: the file holds nothing of it
        Failed,         // the file could not be created or fully written
        SourceChanged,  // the mailbox no longer holds the span the split found
    };

    // end: where the last span ends; nothing past it is read.
    CSpanCopier(ByteReader& source, const FileHandle* sourceFile, MessageFileWriter& writer,
                uint64_t end)
        : m_end(end),
          m_source(source),
          m_reader(source),
          m_sourceFile(sourceFile),
          m_writer(writer),
          m_buffer(kExportBlockSize) {}

    // Copies span into the new file name of folder; startsWithSeparator: the split found a
    // separator line at its start. Nothing is created when the source changed before it. A
    // Whole file is left open, to be flushed and closed by the caller; every other end closes it.
    End Copy(const MessageSpan& span, bool startsWithSeparator, const OutputFolder& folder,
             const std::string& name) {
        m_error = 0;
        m_created = false;
        if (!m_buffer.IsValid()) {
            m_error = ENOMEM;
            return End::Failed;
        }
        if (SourceChangedAt(m_source, span, startsWithSeparator)) {
            return End::SourceChanged;
        }
        errno = 0;  // a writer that fails without saying why leaves no stale reason
        if (!m_writer.CreateIn(folder, name)) {
            m_error = errno;
            return End::Failed;
        }
        m_created = true;
        const End end = CopyBytes(span);
        if (end != End::Whole) {
            m_writer.Close();
            return end;
        }
        if (span.length > 0 && m_reader.UnreadableIn(span.offset, span.length) >= span.length) {
            m_writer.Close();
            return End::Unreadable;
        }
        return End::Whole;
    }

    // The system's error of the last failed create or write; 0 when none was reported.
    [[nodiscard]] int LastWriteError() const { return m_error; }
    // True when the last Copy created its file (a name taken by someone else is not ours).
    [[nodiscard]] bool Created() const { return m_created; }
    // The sectors that could not be read, in file order.
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_reader.Damage(); }

private:
    End CopyBytes(const MessageSpan& span) {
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
        while (pos < end) {
            if ((pos < m_blockStart || pos >= m_blockStart + m_blockLength) && !FillAt(pos)) {
                return End::SourceChanged;  // the file ended inside the span: it shrank
            }
            const uint64_t stop = std::min(end, m_blockStart + m_blockLength);
            const auto size = static_cast<size_t>(stop - pos);
            errno = 0;
            if (!m_writer.Write(m_buffer.data() + (pos - m_blockStart), size)) {
                m_error = errno;
                return End::Failed;
            }
            pos = stop;
        }
        return End::Whole;
    }

    // Reads the block at pos; false when the source ends at pos.
    bool FillAt(uint64_t pos) {
        m_blockStart = pos;
        // Never past the spans' end: an unreadable sector there is no byte of the mailbox.
        const auto want =
            static_cast<size_t>(std::min<uint64_t>(m_buffer.size(), m_end > pos ? m_end - pos : 0));
        const int64_t got = m_reader.ReadAt(pos, {m_buffer.data(), want});
        m_blockLength = got > 0 ? static_cast<uint64_t>(got) : 0;
        return got > 0;
    }

    uint64_t m_end;
    ByteReader& m_source;
    DamagedDiskReader m_reader;
    const FileHandle* m_sourceFile;
    MessageFileWriter& m_writer;
    CAlignedBuffer m_buffer;
    uint64_t m_blockStart = 0;
    uint64_t m_blockLength = 0;
    int m_error = 0;
    bool m_created = false;
};

// ExportEml after the source is open; sourceFile is null when source is no file.
MailboxExportResult ExportSpanList(const MailboxSplitter& split, ByteReader& source,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const OutputFolder& root, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    const std::vector<MessageSpan>& spans = split.Spans();
    MailboxExportResult result;
    result.outputFolder = root.Path();
    const OutputFolder folder = MakeMailboxFolder(root, mailbox, result.reason, result.note);
    if (!folder.IsOpen()) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }
    result.mailboxFolder = folder.Path();

    CSpanCopier copier(source, sourceFile, writer,
                       spans.empty() ? 0 : spans.back().offset + spans.back().length);
    const auto count = static_cast<uint64_t>(spans.size());
    uint64_t partFiles = 0;
    uint64_t writeFailures = 0;
    uint64_t replaced = 0;
    int writeError = 0;
    bool changed = false;
    // The renames so far reach the disk with the folder's flush.
    const auto flushFolder = [&folder, &writeFailures, &writeError] {
        if (!folder.Sync()) {
            ++writeFailures;
            writeError = writeError != 0 ? writeError : errno;
        }
    };
    // Files written whole wait in a batch for their final names: one flush of the file system
    // makes the whole batch durable, then each file is renamed and checked to be the file
    // written, and the folder is flushed once. (A flush per file costs ten times the export on a
    // disk.)
    struct Pending {
        size_t index = 0;
        std::string partName;
        std::string name;
        FileIdentity identity;
        bool known = false;  // false: the writer cannot tell, so there is no name to check
    };
    std::vector<Pending> batch;
    uint64_t batchBytes = 0;
    const auto nameBatch = [&] {
        if (!batch.empty() && OutputFolder::CanSyncFileSystem() && !folder.SyncFileSystem()) {
            const int error = errno;
            partFiles += batch.size();
            writeFailures += batch.size();
            writeError = writeError != 0 ? writeError : error;
            batch.clear();
        }
        for (const Pending& file : batch) {
            if (!folder.RenameNoReplace(file.partName, file.name)) {
                ++partFiles;
                ++writeFailures;
                writeError = writeError != 0 ? writeError : errno;
                continue;
            }
            // Another program of the same user may have put a link or a file of its own at the
            // ".part" name before the rename: the final name must show what was written.
            FileIdentity named;
            if (file.known && (!folder.IdentityOf(file.name, named) || named != file.identity)) {
                (void)folder.RenameNoReplace(file.name, file.partName);
                ++replaced;
                continue;
            }
            ++result.messagesWritten;
            // The split saw most heads already; only the others are read again.
            if (const MailboxSplitter::Deleted deleted = split.RecordedDeleted(file.index);
                deleted == MailboxSplitter::Deleted::Unknown
                    ? IsDeletedMessage(source, spans[file.index])
                    : deleted == MailboxSplitter::Deleted::Yes) {
                ++result.deletedWritten;
            }
        }
        batch.clear();
        batchBytes = 0;
        flushFolder();
    };
    for (uint64_t n = 0; n < count && !changed; ++n) {
        // Between messages only: every file written stays whole.
        if (progress != nullptr && progress->StopRequested()) {
            nameBatch();
            result.outcome = ExportOutcome::Stopped;
            result.reason = StoppedText(result.messagesWritten, count);
            return result;
        }
        // Written under a name no reader takes for a message and renamed only when whole: an
        // interrupted save (a full disk, a kill, a power cut) never leaves a cut file with a
        // final name.
        const std::string name = std::to_string(n) + ".eml";
        const std::string partName = name + ".part";
        const auto index = static_cast<size_t>(n);
        // A failed file does not stop the others: the mailbox is reported failed at the end. A
        // changed source does: its later spans name bytes that are no longer there.
        const CSpanCopier::End end =
            copier.Copy(spans[index], split.StartsWithSeparator(index), folder, partName);
        switch (end) {
            case CSpanCopier::End::Whole: {
                // Where the file system cannot be flushed at once, each file is on its own.
                errno = 0;
                bool ok = OutputFolder::CanSyncFileSystem() || writer.Sync();
                int error = ok ? 0 : (errno != 0 ? errno : EIO);
                Pending file{index, partName, name, {}, false};
                file.known = writer.Identity(file.identity);
                errno = 0;
                if (!writer.Close() && ok) {
                    ok = false;
                    error = errno != 0 ? errno : EIO;
                }
                if (!ok) {
                    ++partFiles;
                    ++writeFailures;
                    writeError = writeError != 0 ? writeError : error;
                    break;
                }
                batchBytes += spans[index].length;
                batch.push_back(std::move(file));
                if (batch.size() >= kBatchFiles || batchBytes >= kBatchBytes) {
                    nameBatch();
                }
                break;
            }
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
                // Only a file this save made is its incomplete file; a name someone else took
                // is left alone and not counted.
                partFiles += copier.Created() ? 1U : 0U;
                break;
        }
        if (progress != nullptr && !changed) {
            progress->OnProgress(ProgressPercent(count, n + 1));
        }
    }
    nameBatch();
    result.partFiles = partFiles;
    const std::string damage = MailboxSplitter::DescribeDamage(
        DamagedDiskReader::Merged(split.Damage(), copier.Damage()), spans);
    std::vector<std::string> reasons;
    if (changed) {
        result.outcome = ExportOutcome::SourceChanged;
        reasons.push_back(std::string(kSourceChanged) + "; " +
                          std::to_string(result.messagesWritten) + " of " + std::to_string(count) +
                          " messages saved");
    } else if (writeFailures > 0 || replaced > 0) {
        result.outcome = ExportOutcome::Incomplete;
    } else if (!damage.empty()) {
        result.outcome = ExportOutcome::Damaged;
    } else {
        result.outcome = ExportOutcome::Saved;
        return result;
    }
    if (writeFailures > 0) {
        std::string text = std::to_string(writeFailures) + " of " + std::to_string(count) +
                           " messages could not be written in full";
        if (writeError != 0) {
            text += " (" + OutputErrorText(writeError) + ")";
        }
        reasons.push_back(std::move(text));
    }
    if (replaced > 0) {
        reasons.push_back(std::to_string(replaced) + " of " + std::to_string(count) +
                          " message files were replaced by another file or a link while they "
                          "were written (" +
                          folder.Path() +
                          "); what was written of them is not "
                          "in the output");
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

namespace {

// The split's open mailbox, or else the mailbox opened anew into opened; null with result saying
// why when it cannot be opened.
const FileHandle* SplitSource(const MailboxSplitter& split, const MailboxRef& mailbox,
                              FileHandle& opened, MailboxExportResult& result) {
    if (split.Source().IsOpen()) {
        return &split.Source();
    }
    opened = MailboxSplitter::OpenMailboxFile(mailbox.path);
    if (!opened.IsOpen()) {
        result.outcome = ExportOutcome::SourceUnavailable;
        result.reason = OpenFailureText(mailbox.path, errno);
        return nullptr;
    }
    return &opened;
}

}  // namespace

MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                              const std::string& outputRoot, ProgressSink* progress) {
    DiskMessageFileWriter writer;
    return ExportEml(split, mailbox, outputRoot, progress, writer);
}

MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                              const std::string& outputRoot, ProgressSink* progress,
                              MessageFileWriter& writer) {
    // Opened before anything is created: a mailbox in use leaves no trace in the output.
    FileHandle opened;
    MailboxExportResult result;
    const FileHandle* source = SplitSource(split, mailbox, opened, result);
    if (source == nullptr) {
        return result;
    }
    const FileHandle& file = *source;
    OutputFolder root;
    if (!OpenExportRoot(outputRoot, root, result)) {
        return result;
    }
    CFileReader reader(file);
    return split.WithEmptyNamed(
        ExportSpanList(split, reader, &file, mailbox, root, progress, writer));
}

MailboxExportResult ExportEml(const MailboxSplitter& split, const MailboxRef& mailbox,
                              const OutputFolder& root, ProgressSink* progress) {
    FileHandle opened;
    MailboxExportResult result;
    const FileHandle* source = SplitSource(split, mailbox, opened, result);
    if (source == nullptr) {
        return result;
    }
    const FileHandle& file = *source;
    CFileReader reader(file);
    DiskMessageFileWriter writer;
    return split.WithEmptyNamed(
        ExportSpanList(split, reader, &file, mailbox, root, progress, writer));
}

MailboxExportResult ExportEml(const MailboxSplitter& split, ByteReader& source,
                              const MailboxRef& mailbox, const std::string& outputRoot,
                              ProgressSink* progress, MessageFileWriter& writer) {
    MailboxExportResult result;
    OutputFolder root;
    if (!OpenExportRoot(outputRoot, root, result)) {
        return result;
    }
    return split.WithEmptyNamed(
        ExportSpanList(split, source, nullptr, mailbox, root, progress, writer));
}

MailboxExportResult ExportEml(const MailboxSplitter& split, ByteReader& source,
                              const MailboxRef& mailbox, const OutputFolder& root,
                              ProgressSink* progress, MessageFileWriter& writer) {
    return split.WithEmptyNamed(
        ExportSpanList(split, source, nullptr, mailbox, root, progress, writer));
}
