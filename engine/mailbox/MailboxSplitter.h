#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/platform/FileIo.h"

// Receives a split's messages while its scan passes over them, so that a save can write each
// message from the bytes the split reads instead of reading the mailbox a second time.
// Everything comes on the splitting thread, in file order.
class SplitStream {
public:
    virtual ~SplitStream() = default;
    // A message starts at offset; it is open until the next OnMessageEnd.
    virtual void OnMessageStart(uint64_t offset) = 0;
    // The open message is whole: it is the splitter's Spans()[index].
    virtual void OnMessageEnd(size_t index) = 0;
    // Bytes of the file that no later message start or end falls inside, each once, in order,
    // unreadable ones as zeros (see SeparatorScanSink::OnSettled). Bytes before the first
    // message may be passed before that message is known to start at 0 (leading text without a
    // separator line); the stream reads those again.
    virtual void OnBytes(uint64_t offset, std::span<const std::byte> bytes) = 0;
};

// Splits one Thunderbird mailbox into message spans.
//
// A message starts with a separator line (SeparatorScan says which lines are: "From -" with a
// date or a header line after it, and RFC 4155 envelope lines; ">From " never is one). Each
// message runs to the next separator or to the end of the file. Bytes before the first
// separator that are more than blanks, line ends and zero bytes (a lost separator line, a
// message saved on its own) are the first message, at offset 0; a non-empty file without
// separators is one message. So the spans, in order, cover the whole file after any leading
// blanks, and the saved messages laid end to end are the mailbox.
//
// A read that fails is retried sector by sector (512 bytes); sectors that still fail are
// recorded in Damage(), read as zero bytes, and the split goes on after them.
//
// Damage: zero bytes a power loss left, unreadable sectors, garbage or a separator line with a
// wrong byte may hide where a message starts. A message then starts again at its first header
// lines, or at a separator glued to a cut line (SeparatorScan); the bytes before stay with the
// message before. Both are marked damaged and Resyncs() says what was found. Zero bytes at the
// end of the file stay with the last message. The spans that hold runs of 512 or more zero
// bytes or unreadable bytes are marked damaged too.
//
// Calling order: construct with the sink that receives the split's progress (or none; it is used
// only while SplitMailbox runs), open the mailbox with OpenMailboxFile, SplitMailbox once (on a
// worker; StopSplitting may come from the owning thread at any time, and the sink's StopRequested
// is asked as often), then read the spans or export them (ExportEml in MailboxExport.h, ExportMbox
// in MboxExport.h). The object owns the spans; the file handle stays the caller's unless it is
// handed over with KeepSource, so that the export reads the very file the split read.
class MailboxSplitter {
public:
    explicit MailboxSplitter(ProgressSink* progress);
    MailboxSplitter(const MailboxSplitter&) = delete;
    MailboxSplitter& operator=(const MailboxSplitter&) = delete;
    virtual ~MailboxSplitter();

    // Opens an existing mailbox read-only and exclusively; not open (errno set) on failure.
    [[nodiscard]] static FileHandle OpenMailboxFile(const std::string& path);

    // Appends one span per message, reporting one progress per span with the percent of
    // the file before its start (one at 0 when there is none; no final 100). False for an
    // empty file or one whose size cannot be read, and when the split failed (SplitError says
    // why; the spans are then not the whole mailbox); a stopped run, a file without messages and
    // unreadable ranges are true.
    bool SplitMailbox(const FileHandle& file);
    bool SplitMailbox(ByteReader& reader, uint64_t size);
    // The same, telling stream of each message and of the bytes as the scan passes them.
    bool SplitMailbox(ByteReader& reader, uint64_t size, SplitStream& stream);
    // Why the last split failed part way, in words (memory ran out); empty when it did not.
    [[nodiscard]] const std::string& SplitError() const { return m_splitError; }
    static constexpr const char* kOutOfMemory = "not enough memory to split the mailbox";

    // Hands the split's open mailbox to this object: the exports then read through it instead
    // of opening the path again, so a file replaced in between is never the one saved.
    void KeepSource(FileHandle file) { m_source = std::move(file); }
    [[nodiscard]] const FileHandle& Source() const { return m_source; }

    // The first separator that starts at or after from.
    [[nodiscard]] bool FindMarker(const FileHandle& file, uint64_t from, uint64_t& found);
    [[nodiscard]] bool FindMarker(ByteReader& reader, uint64_t size, uint64_t from,
                                  uint64_t& found);

    // A span from outside the split: the export makes no assumption about its first bytes.
    void AppendSpan(MessageSpan span);
    // How span index began when it was split: with a separator line ("From ..."), which the
    // export checks it still does, or without one; Unknown for spans from outside the split.
    enum class Start : uint8_t { Unknown, Separator, NoSeparator };
    [[nodiscard]] Start RecordedStart(size_t index) const {
        return index < m_starts.size() ? m_starts[index] : Start::Unknown;
    }
    [[nodiscard]] bool StartsWithSeparator(size_t index) const {
        return RecordedStart(index) == Start::Separator;
    }
    // Whether span index is a deleted message awaiting compaction, as the split saw its header
    // block; Unknown for spans from outside the split and when its block was not seen whole
    // (the export then reads the message's head).
    enum class Deleted : uint8_t { Unknown, No, Yes };
    [[nodiscard]] Deleted RecordedDeleted(size_t index) const {
        return index < m_deleted.size() ? m_deleted[index] : Deleted::Unknown;
    }
    // True when the last split ended early at a stop request: its spans are not the whole
    // mailbox.
    [[nodiscard]] bool WasStopped() const { return m_wasStopped; }
    // Ends a running split at its next check; the spans appended so far stay.
    void StopSplitting();
    [[nodiscard]] bool IsStopped() const {
        return m_stopSplitting.load(std::memory_order_relaxed) ||
               (m_progress != nullptr && m_progress->StopRequested());
    }

    // Null when there are no spans; the rest follow it in Spans().
    [[nodiscard]] const MessageSpan* GetFirstSpan() const;
    [[nodiscard]] const std::vector<MessageSpan>& Spans() const { return m_spans; }
    [[nodiscard]] int64_t SpanCount() const { return static_cast<int64_t>(m_spans.size()); }
    // The unreadable byte ranges met by the split, in file order, adjacent ones merged.
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_damage; }
    // The runs of 512 or more zero bytes met by the split, in file order.
    [[nodiscard]] const std::vector<ByteRange>& ZeroRuns() const { return m_zeroRuns; }
    // Each message found again after damage rather than at a separator line: where it starts
    // and what was found before it ("separator damaged at offset N", "unreadable or garbage
    // bytes at offset A-B", "message cut at offset N"), in file order.
    struct Resync {
        uint64_t offset = 0;
        std::string reason;
    };
    [[nodiscard]] const std::vector<Resync>& Resyncs() const { return m_resyncs; }
    // "512 bytes unreadable at offset 1024-1535; 39 of 40 messages whole"; empty when no read
    // failed. A message counts as whole when it holds no damage of either kind.
    [[nodiscard]] std::string DamageText() const;
    // The same words for any unreadable ranges (in file order, not overlapping) over spans.
    [[nodiscard]] static std::string DescribeDamage(const std::vector<ByteRange>& damage,
                                                    const std::vector<MessageSpan>& spans);
    // A non-empty mailbox split into no message (it holds only blanks): never a silent success.
    [[nodiscard]] bool NoMessagesFound() const { return m_size > 0 && m_spans.empty(); }
    static constexpr const char* kNoMessagesFound = "no messages found";
    // The export's result, failed with kNoMessagesFound when the file held no message.
    [[nodiscard]] MailboxExportResult WithEmptyNamed(MailboxExportResult result) const;

private:
    class SpanBuilder;  // the split's state while the scan runs

    void ReportProgress(int percent);
    // True when [from, to) holds more than blanks, line ends and zero bytes (or cannot be read).
    static bool HoldsText(ByteReader& reader, uint64_t from, uint64_t to);
    void MarkDamagedSpans();
    bool SplitSpans(ByteReader& reader, uint64_t size, SplitStream* stream);
    bool Split(ByteReader& reader, uint64_t size, SplitStream* stream);
    void AppendSplitSpan(MessageSpan span, Start start, Deleted deleted);

    std::vector<MessageSpan> m_spans;
    std::vector<Start> m_starts;     // per span, see RecordedStart
    std::vector<Deleted> m_deleted;  // per span, see RecordedDeleted
    std::vector<ByteRange> m_damage;
    std::string m_splitError;
    FileHandle m_source;
    std::vector<ByteRange> m_zeroRuns;
    std::vector<Resync> m_resyncs;
    uint64_t m_size = 0;
    std::atomic<bool> m_stopSplitting{false};
    bool m_wasStopped = false;
    ProgressSink* m_progress;
};
