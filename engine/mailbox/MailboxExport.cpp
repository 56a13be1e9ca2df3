#include "engine/mailbox/MailboxExport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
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

// The mailbox's folder below root, as MakeMailboxFolder makes it, with result naming the root and
// the folder; closed, with result saying why, when it cannot be made.
OutputFolder OpenMailboxFolder(const OutputFolder& root, const MailboxRef& mailbox,
                               MailboxExportResult& result) {
    result.outputFolder = root.Path();
    OutputFolder folder = MakeMailboxFolder(root, mailbox, result.reason, result.note);
    if (!folder.IsOpen()) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return {};
    }
    result.mailboxFolder = folder.Path();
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
        if (SourceChangedAt(m_source, span, startsWithSeparator)) {
            m_error = 0;
            m_created = false;
            return End::SourceChanged;
        }
        if (!Create(folder, name)) {
            return End::Failed;
        }
        const End end = CopyRange(span.offset, span.offset + span.length);
        if (end != End::Whole) {
            m_writer.Close();
            return end;
        }
        return CloseIfUnreadable(span, {});
    }

    // Creates the new file name in folder for the bytes to come; false when it cannot be.
    bool Create(const OutputFolder& folder, const std::string& name) {
        m_error = 0;
        m_created = false;
        if (!m_buffer.IsValid()) {
            m_error = ENOMEM;
            return false;
        }
        errno = 0;  // a writer that fails without saying why leaves no stale reason
        if (!m_writer.CreateIn(folder, name)) {
            m_error = errno;
            return false;
        }
        m_created = true;
        return true;
    }

    // Appends bytes the caller read already; false when the write failed.
    bool Append(const std::byte* data, size_t size) {
        errno = 0;
        if (!m_writer.Write(data, size)) {
            m_error = errno;
            return false;
        }
        return true;
    }

    // Appends the source's bytes [from, to): Whole, SourceChanged when the source ends before
    // to, Failed when the write failed. The file stays open.
    End CopyRange(uint64_t from, uint64_t to) {
        uint64_t pos = from;
        while (m_sourceFile != nullptr && pos < to) {
            const auto size = static_cast<size_t>(std::min<uint64_t>(to - pos, kKernelCopySize));
            const int64_t copied = m_writer.CopyFromFile(*m_sourceFile, pos, size);
            if (copied <= 0) {
                break;
            }
            pos += static_cast<uint64_t>(copied);
        }
        while (pos < to) {
            if ((pos < m_blockStart || pos >= m_blockStart + m_blockLength) && !FillAt(pos)) {
                return End::SourceChanged;  // the file ended inside the span: it shrank
            }
            const uint64_t stop = std::min(to, m_blockStart + m_blockLength);
            if (!Append(m_buffer.data() + (pos - m_blockStart), static_cast<size_t>(stop - pos))) {
                return End::Failed;
            }
            pos = stop;
        }
        return End::Whole;
    }

    // Whole for a span whose file was written to its end, still open; Unreadable, with the file
    // closed, when not one of its bytes could be read here or by the split (splitDamage).
    End CloseIfUnreadable(const MessageSpan& span, const std::vector<ByteRange>& splitDamage) {
        if (span.length == 0 || (m_reader.Damage().empty() && splitDamage.empty())) {
            return End::Whole;
        }
        uint64_t unreadable = 0;
        for (const ByteRange& range : DamagedDiskReader::Merged(splitDamage, m_reader.Damage())) {
            const uint64_t from = std::max(range.offset, span.offset);
            const uint64_t to = std::min(range.offset + range.length, span.offset + span.length);
            unreadable += to > from ? to - from : 0;
        }
        if (unreadable < span.length) {
            return End::Whole;
        }
        m_writer.Close();
        return End::Unreadable;
    }

    // The system's error of the last failed create or write; 0 when none was reported.
    [[nodiscard]] int LastWriteError() const { return m_error; }
    // True when the last Copy or Create created its file (a name taken by someone else is not
    // ours).
    [[nodiscard]] bool Created() const { return m_created; }
    // The sectors that could not be read, in file order.
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_reader.Damage(); }

private:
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

// The message files of one mailbox's .eml save and what became of them. Files written whole
// wait in a batch for their final names: one flush of the file system makes the whole batch
// durable, then each file is named (from the open file when the writer made it without a name;
// else renamed from ".part" and checked to be the file written), and the folder is flushed once.
// (A flush per file costs ten times the export on a disk.)
class CEmlFiles {
public:
    CEmlFiles(const OutputFolder& folder, MessageFileWriter& writer, ByteReader& source,
              MailboxExportResult& result)
        : m_folder(folder), m_writer(writer), m_source(source), m_result(result) {}

    // The writer's open file holds span whole, written as partName: it is flushed (where
    // the file system cannot be flushed at once), closed and queued for its final name.
    void Whole(const MessageSpan& span, MailboxSplitter::Deleted deleted, std::string partName,
               std::string name) {
        errno = 0;
        bool ok = OutputFolder::CanSyncFileSystem() || m_writer.Sync();
        int error = ok ? 0 : (errno != 0 ? errno : EIO);
        Pending file{span, deleted, std::move(partName), std::move(name), {}, false, {}};
        std::optional<OutputFile> unnamed = ok ? m_writer.TakeUnnamed() : std::nullopt;
        if (unnamed) {
            file.unnamed = std::move(*unnamed);  // named from itself once the batch is flushed
        } else {
            file.known = m_writer.Identity(file.identity);
            errno = 0;
            if (!m_writer.Close() && ok) {
                ok = false;
                error = errno != 0 ? errno : EIO;
            }
            if (!ok) {
                ++m_partFiles;
                Failed(error);
                return;
            }
        }
        m_batchBytes += span.length;
        m_batch.push_back(std::move(file));
        // A file without a name waits open: the batch ends early where the process may hold
        // few files.
        const size_t batchFiles = unnamed ? std::min(kBatchFiles, m_unnamedToHold) : kBatchFiles;
        if (m_batch.size() >= batchFiles || m_batchBytes >= kBatchBytes) {
            NameBatch();
        }
    }
    // A file kept under its ".part" name: it holds nothing readable, or was left incomplete.
    void KeptPart() { ++m_partFiles; }
    // A file that could not be created or written in full; created: this save made it.
    void Failed(int error, bool created = false) {
        ++m_writeFailures;
        m_writeError = m_writeError != 0 ? m_writeError : error;
        m_partFiles += created ? 1U : 0U;
    }

    // Names the batch's files and flushes the folder.
    void NameBatch() {
        if (!m_batch.empty() && OutputFolder::CanSyncFileSystem() && !m_folder.SyncFileSystem()) {
            const int error = errno;
            m_partFiles += m_batch.size();
            m_writeFailures += m_batch.size();
            m_writeError = m_writeError != 0 ? m_writeError : error;
            for (Pending& file : m_batch) {
                // Not known to be on the disk: kept as incomplete, as a named file would be.
                if (file.unnamed.IsOpen()) {
                    (void)file.unnamed.NameIn(m_folder, file.partName);
                    (void)file.unnamed.Close();
                }
            }
            m_batch.clear();
        }
        for (Pending& file : m_batch) {
            if (file.unnamed.IsOpen()) {
                NameUnnamed(file);
                continue;
            }
            if (!m_folder.RenameNoReplace(file.partName, file.name)) {
                ++m_partFiles;
                Failed(errno);
                continue;
            }
            // Another program of the same user may have put a link or a file of its own at the
            // ".part" name before the rename: the final name must show what was written.
            FileIdentity named;
            if (file.known && (!m_folder.IdentityOf(file.name, named) || named != file.identity)) {
                (void)m_folder.RenameNoReplace(file.name, file.partName);
                ++m_replaced;
                continue;
            }
            Named(file);
        }
        m_batch.clear();
        m_batchBytes = 0;
        // The renames so far reach the disk with the folder's flush.
        if (!m_folder.Sync()) {
            Failed(errno);
        }
    }

    // The outcome and reason of the save of count messages, once every file was named.
    // changed: the mailbox changed under the save; damage: the unreadable ranges met.
    void Conclude(uint64_t count, bool changed, const std::vector<ByteRange>& damage,
                  const std::vector<MessageSpan>& spans) {
        MailboxExportResult& result = m_result;
        result.partFiles = m_partFiles;
        const std::string damageText = MailboxSplitter::DescribeDamage(damage, spans);
        std::vector<std::string> reasons;
        if (changed) {
            result.outcome = ExportOutcome::SourceChanged;
            reasons.push_back(std::string(kSourceChanged) + "; " +
                              std::to_string(result.messagesWritten) + " of " +
                              std::to_string(count) + " messages saved");
        } else if (m_writeFailures > 0 || m_replaced > 0) {
            result.outcome = ExportOutcome::Incomplete;
        } else if (!damageText.empty()) {
            result.outcome = ExportOutcome::Damaged;
        } else {
            result.outcome = ExportOutcome::Saved;
            return;
        }
        if (m_writeFailures > 0) {
            std::string text = std::to_string(m_writeFailures) + " of " + std::to_string(count) +
                               " messages could not be written in full";
            if (m_writeError != 0) {
                text += " (" + OutputErrorText(m_writeError) + ")";
            }
            reasons.push_back(std::move(text));
        }
        if (m_replaced > 0) {
            reasons.push_back(std::to_string(m_replaced) + " of " + std::to_string(count) +
                              " message files were replaced by another file or a link while "
                              "they were written (" +
                              m_folder.Path() + "); what was written of them is not in the output");
        }
        if (!damageText.empty()) {
            reasons.push_back(damageText);
        }
        if (m_partFiles > 0) {
            reasons.push_back(std::to_string(m_partFiles) +
                              (m_partFiles == 1 ? " incomplete file is" : " incomplete files are") +
                              " kept with the name ending .eml.part");
        }
        if (!result.note.empty()) {
            reasons.push_back(result.note);
        }
        for (const std::string& reason : reasons) {
            result.reason += (result.reason.empty() ? "" : "; ") + reason;
        }
    }

private:
    struct Pending {
        MessageSpan span;
        MailboxSplitter::Deleted deleted = MailboxSplitter::Deleted::Unknown;
        std::string partName;
        std::string name;
        FileIdentity identity;
        bool known = false;  // false: the writer cannot tell, so there is no name to check
        OutputFile unnamed;  // open while the file waits without a name
    };

    // Names a file held open without a name; a taken name keeps it as incomplete instead.
    void NameUnnamed(Pending& file) {
        if (!file.unnamed.NameIn(m_folder, file.name)) {
            const int error = errno;
            (void)file.unnamed.NameIn(m_folder, file.partName);
            (void)file.unnamed.Close();
            ++m_partFiles;
            Failed(error);
            return;
        }
        errno = 0;
        if (!file.unnamed.Close()) {
            // A late write error: the name must not stand for a whole message.
            const int error = errno != 0 ? errno : EIO;
            (void)m_folder.RenameNoReplace(file.name, file.partName);
            ++m_partFiles;
            Failed(error);
            return;
        }
        Named(file);
    }

    // A file under its final name: counted, with its deleted flag.
    void Named(const Pending& file) {
        ++m_result.messagesWritten;
        // The split saw most heads already; only the others are read again.
        if (file.deleted == MailboxSplitter::Deleted::Unknown
                ? IsDeletedMessage(m_source, file.span)
                : file.deleted == MailboxSplitter::Deleted::Yes) {
            ++m_result.deletedWritten;
        }
    }

    const OutputFolder& m_folder;
    MessageFileWriter& m_writer;
    ByteReader& m_source;
    MailboxExportResult& m_result;
    std::vector<Pending> m_batch;
    uint64_t m_batchBytes = 0;
    size_t m_unnamedToHold = std::max<size_t>(OutputFile::UnnamedFilesToHold(), 1);
    uint64_t m_partFiles = 0;
    uint64_t m_writeFailures = 0;
    uint64_t m_replaced = 0;
    int m_writeError = 0;
};

// The final name of message n. Until the file is whole it has none, or this name with ".part"
// added, which no reader takes for a message: an interrupted save (a full disk, a kill, a power
// cut) never leaves a cut file with a final name.
std::string MessageFileName(uint64_t n) {
    return std::to_string(n) + ".eml";
}

// ExportEml after the source is open; sourceFile is null when source is no file.
MailboxExportResult ExportSpanList(const MailboxSplitter& split, ByteReader& source,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const OutputFolder& root, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    const std::vector<MessageSpan>& spans = split.Spans();
    MailboxExportResult result;
    const OutputFolder folder = OpenMailboxFolder(root, mailbox, result);
    if (!folder.IsOpen()) {
        return result;
    }
    CSpanCopier copier(source, sourceFile, writer,
                       spans.empty() ? 0 : spans.back().offset + spans.back().length);
    CEmlFiles files(folder, writer, source, result);
    const auto count = static_cast<uint64_t>(spans.size());
    bool changed = false;
    for (uint64_t n = 0; n < count && !changed; ++n) {
        // Between messages only: every file written stays whole.
        if (progress != nullptr && progress->StopRequested()) {
            files.NameBatch();
            result.outcome = ExportOutcome::Stopped;
            result.reason = StoppedText(result.messagesWritten, count);
            return result;
        }
        const std::string name = MessageFileName(n);
        const std::string partName = name + ".part";
        const auto index = static_cast<size_t>(n);
        // A failed file does not stop the others: the mailbox is reported failed at the end. A
        // changed source does: its later spans name bytes that are no longer there.
        const CSpanCopier::End end =
            copier.Copy(spans[index], split.StartsWithSeparator(index), folder, partName);
        switch (end) {
            case CSpanCopier::End::Whole:
                files.Whole(spans[index], split.RecordedDeleted(index), partName, name);
                break;
            case CSpanCopier::End::Unreadable:
                files.KeptPart();  // the damage names it; its name shows it holds nothing
                break;
            case CSpanCopier::End::SourceChanged:
                changed = true;
                // Only a file this save made is its incomplete file; a name someone else took
                // is left alone and not counted.
                if (copier.Created()) {
                    files.KeptPart();
                }
                break;
            case CSpanCopier::End::Failed:
                files.Failed(copier.LastWriteError(), copier.Created());
                break;
        }
        if (progress != nullptr && !changed) {
            progress->OnProgress(ProgressPercent(count, n + 1));
        }
    }
    files.NameBatch();
    files.Conclude(count, changed, DamagedDiskReader::Merged(split.Damage(), copier.Damage()),
                   spans);
    return result;
}

// The .eml save of a mailbox in the same pass as its split: each message is written from the
// bytes the split's scan holds as they pass, so the mailbox is read once. Only bytes the scan
// passed before their message was known to start (text before the first separator line), and
// the messages still waiting for their bytes when a split is stopped, are read again through the
// copier, with the same check that the source still holds them.
class CStreamedEml final : public SplitStream {
public:
    // size: the source's size when the split began; sourceFile: the open file source reads, or
    // null.
    CStreamedEml(const MailboxSplitter& split, ByteReader& source, uint64_t size,
                 const FileHandle* sourceFile, const OutputFolder& folder,
                 MessageFileWriter& writer, MailboxExportResult& result)
        : m_split(split),
          m_folder(folder),
          m_copier(source, sourceFile, writer, size),
          m_files(folder, writer, source, result),
          m_writer(writer),
          m_source(source) {}

    void OnMessageStart(uint64_t offset) override {
        m_queue.push_back({offset, kOpen, m_starts++});
    }

    void OnMessageEnd(size_t index) override {
        // The open message is the last one queued.
        if (!m_queue.empty() && m_queue.back().index == index) {
            const MessageSpan& span = m_split.Spans()[index];
            m_queue.back().end = span.offset + span.length;
        }
    }

    void OnBytes(uint64_t offset, std::span<const std::byte> bytes) override {
        m_passed = offset + bytes.size();
        Advance(offset, bytes);
    }

    // After the split: writes what is still due (read again), keeps an unfinished file as
    // ".part", and names the last batch.
    void Finish() {
        m_passed = UINT64_MAX;
        Advance(UINT64_MAX, {});
        if (m_fileOpen) {
            // A message the split never ended (it failed part way): kept as incomplete.
            (void)m_writer.Close();
            m_fileOpen = false;
            m_files.KeptPart();
        }
        m_files.NameBatch();
    }

    void Conclude() {
        m_files.Conclude(m_split.Spans().size(), m_changed,
                         DamagedDiskReader::Merged(m_split.Damage(), m_copier.Damage()),
                         m_split.Spans());
    }

private:
    static constexpr uint64_t kOpen = UINT64_MAX;
    struct Queued {
        uint64_t offset;
        uint64_t end;  // kOpen until the split ends it
        size_t index;
    };

    // Writes the queued messages as far as the bytes passed so far reach: those in bytes (at
    // offset) from there, the ones before offset read again.
    void Advance(uint64_t offset, std::span<const std::byte> bytes) {
        while (!m_queue.empty() && !m_changed) {
            const Queued& message = m_queue.front();
            if (!m_fileOpen && !m_skipping) {
                Open(message, offset);
                if (m_changed) {
                    return;
                }
            }
            const uint64_t limit = std::min(message.end, m_passed);
            if (m_at < limit && !m_skipping) {
                Write(limit, offset, bytes);
            }
            m_at = std::max(m_at, limit);
            if (m_changed || message.end == kOpen || m_at < message.end) {
                return;  // waits for more bytes
            }
            Close(message);
        }
    }

    // Creates the file of the first queued message; a file that cannot be created is counted
    // and its bytes passed over, and a source that no longer holds the message ends the save.
    void Open(const Queued& message, uint64_t offset) {
        m_at = message.offset;
        const MessageSpan span{message.offset,
                               message.end == kOpen ? 0 : message.end - message.offset, false};
        // Its first bytes went by before it was known to start: the source must still hold them.
        if (message.offset < offset && message.end != kOpen &&
            SourceChangedAt(m_source, span, m_split.StartsWithSeparator(message.index))) {
            m_changed = true;
            return;
        }
        if (!m_copier.Create(m_folder, MessageFileName(message.index) + ".part")) {
            m_files.Failed(m_copier.LastWriteError(), m_copier.Created());
            m_skipping = true;
            return;
        }
        m_fileOpen = true;
    }

    // Appends [m_at, limit) to the open file.
    void Write(uint64_t limit, uint64_t offset, std::span<const std::byte> bytes) {
        if (m_at < offset) {
            const uint64_t to = std::min(limit, offset);
            const CSpanCopier::End end = m_copier.CopyRange(m_at, to);
            if (end != CSpanCopier::End::Whole) {
                Abandon(end);
                return;
            }
            m_at = to;
        }
        if (m_at < limit &&
            !m_copier.Append(bytes.data() + (m_at - offset), static_cast<size_t>(limit - m_at))) {
            Abandon(CSpanCopier::End::Failed);
        }
    }

    // The open file cannot be finished: counted, and the rest of its message passed over.
    void Abandon(CSpanCopier::End end) {
        (void)m_writer.Close();
        m_fileOpen = false;
        m_skipping = true;
        if (end == CSpanCopier::End::SourceChanged) {
            m_changed = true;
            m_files.KeptPart();
        } else {
            m_files.Failed(m_copier.LastWriteError(), true);
        }
    }

    // The first queued message has all its bytes: its file is named or kept, and it leaves the
    // queue.
    void Close(const Queued& message) {
        if (m_fileOpen) {
            const MessageSpan& span = m_split.Spans()[message.index];
            if (m_copier.CloseIfUnreadable(span, m_split.Damage()) == CSpanCopier::End::Whole) {
                const std::string name = MessageFileName(message.index);
                m_files.Whole(span, m_split.RecordedDeleted(message.index), name + ".part", name);
            } else {
                m_files.KeptPart();
            }
        }
        m_fileOpen = false;
        m_skipping = false;
        m_queue.pop_front();
    }

    const MailboxSplitter& m_split;
    const OutputFolder& m_folder;
    CSpanCopier m_copier;
    CEmlFiles m_files;
    MessageFileWriter& m_writer;
    ByteReader& m_source;
    std::deque<Queued> m_queue;
    size_t m_starts = 0;
    uint64_t m_passed = 0;  // the bytes before this went by
    uint64_t m_at = 0;      // the first message's bytes before this are in its file
    bool m_fileOpen = false;
    bool m_skipping = false;  // the first message's file failed: its bytes are passed over
    bool m_changed = false;
};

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
    DiskMessageFileWriter writer(true);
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
    DiskMessageFileWriter writer(true);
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

namespace {

MailboxExportResult SplitAndExport(MailboxSplitter& split, ByteReader& source, uint64_t size,
                                   const FileHandle* sourceFile, const MailboxRef& mailbox,
                                   const OutputFolder& root, ProgressSink* progress,
                                   MessageFileWriter& writer) {
    MailboxExportResult result;
    const OutputFolder folder = OpenMailboxFolder(root, mailbox, result);
    if (!folder.IsOpen()) {
        return result;
    }
    CStreamedEml stream(split, source, size, sourceFile, folder, writer, result);
    split.SplitMailbox(source, size, stream);
    stream.Finish();
    if (!split.SplitError().empty()) {
        // Its spans are not the whole mailbox; the files written are whole messages and stay.
        result.outcome = ExportOutcome::Incomplete;
        result.reason = split.SplitError() + "; " + std::to_string(result.messagesWritten) +
                        " messages saved before that";
        return result;
    }
    if (split.WasStopped()) {
        result.outcome = ExportOutcome::Stopped;
        result.reason = StoppedReadingText(result.messagesWritten);
        return result;
    }
    stream.Conclude();
    if (progress != nullptr && result.Saved()) {
        progress->OnProgress(100);
    }
    return split.WithEmptyNamed(result);
}

}  // namespace

MailboxExportResult SplitAndExportEml(MailboxSplitter& split, const FileHandle& source,
                                      const MailboxRef& mailbox, const OutputFolder& root,
                                      ProgressSink* progress) {
    DiskMessageFileWriter writer(true);
    CFileReader reader(source);
    return SplitAndExport(split, reader, FileSize(source), &source, mailbox, root, progress,
                          writer);
}

MailboxExportResult SplitAndExportEml(MailboxSplitter& split, ByteReader& source, uint64_t size,
                                      const MailboxRef& mailbox, const OutputFolder& root,
                                      ProgressSink* progress, MessageFileWriter& writer) {
    return SplitAndExport(split, source, size, nullptr, mailbox, root, progress, writer);
}
