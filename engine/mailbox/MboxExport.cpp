#include "engine/mailbox/MboxExport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/base/AlignedBuffer.h"
#include "engine/base/DamagedDiskReader.h"
#include "engine/base/ProgressPercent.h"
#include "engine/mailbox/ExportChecks.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Directory.h"

namespace {

constexpr std::string_view kFrom = "From ";
constexpr const char* kPartSuffix = ".part";

// "Sun Dec 13 07:07:52 2026", the date of Thunderbird's own separator lines. Spelt out here:
// strftime would follow the locale, and mail programs expect the English names.
std::string SeparatorDate(std::time_t now) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!LocalTime(now, local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11) {
        return "Thu Jan  1 00:00:00 1970";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d",
                  kDays[static_cast<size_t>(local.tm_wday)],
                  kMonths[static_cast<size_t>(local.tm_mon)], local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, local.tm_year + 1900);
    return text;
}

// Whether the span begins with a separator line. Spans of a split mailbox after the first do by
// construction (the check then stops at once); a message folder's files rarely do.
bool StartsWithSeparator(ByteReader& source, const MessageSpan& span) {
    MailboxSplitter probe(nullptr);
    uint64_t found = 0;
    return probe.FindMarker(source, span.offset + span.length, span.offset, found) &&
           found == span.offset;
}

// Writes one mbox file from the spans, reading them through the damaged-disk reader; keeps the
// first write error.
class CMboxWriter {
public:
    // end: where the last span ends; nothing past it is read.
    CMboxWriter(ByteReader& source, MessageFileWriter& writer, uint64_t end)
        : m_end(end), m_reader(source), m_writer(writer), m_block(kExportBlockSize) {
        m_out.reserve(kExportBlockSize + kExportBlockSize / 8);
    }

    [[nodiscard]] bool IsValid() const { return m_block.IsValid(); }

    enum class End {
        Written,     // the message is in the file (unreadable sectors as zero bytes)
        Unreadable,  // not one byte of it could be read: it was left out
        Shrunk,      // the source ended inside the span: the mailbox changed
        Failed,      // a write failed (WriteError says why); the file is cut short
    };

    End AddMessage(const MessageSpan& span, bool ownSeparator, const std::string& date) {
        const uint64_t end = span.offset + span.length;
        // Consecutive messages share a block: the next one usually starts inside it.
        if (span.length > 0 && !InBlock(span.offset) && !Fill(span.offset)) {
            return End::Shrunk;
        }
        if (span.length > 0 && m_reader.UnreadableIn(span.offset, span.length) >= span.length) {
            return End::Unreadable;
        }
        MboxLineEscaper escaper(ownSeparator);
        StartMessage(span.length > 0 ? BlockBytes(span.offset, end) : std::string_view(),
                     ownSeparator, date);
        for (uint64_t pos = span.offset; pos < end;) {
            if (!InBlock(pos) && !Fill(pos)) {
                return End::Shrunk;
            }
            const std::string_view bytes = BlockBytes(pos, end);
            escaper.Feed(bytes, m_out);
            pos += bytes.size();
            if (m_out.size() >= kExportBlockSize && !Flush()) {
                return End::Failed;
            }
        }
        escaper.Finish(m_out);
        return Flush() ? End::Written : End::Failed;
    }

    [[nodiscard]] int WriteError() const { return m_error; }
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_reader.Damage(); }

private:
    [[nodiscard]] bool InBlock(uint64_t pos) const {
        return pos >= m_blockStart && pos < m_blockStart + m_blockLength;
    }

    // Reads the block at pos; false when the source ends there.
    bool Fill(uint64_t pos) {
        m_blockStart = pos;
        // Never past the spans' end: an unreadable sector there is no byte of the mailbox.
        const auto want =
            static_cast<size_t>(std::min<uint64_t>(m_block.size(), m_end > pos ? m_end - pos : 0));
        const int64_t got = m_reader.ReadAt(pos, {m_block.data(), want});
        m_blockLength = got > 0 ? static_cast<uint64_t>(got) : 0;
        return got > 0;
    }

    // The block's bytes from pos up to end (pos lies in the block).
    std::string_view BlockBytes(uint64_t pos, uint64_t end) {
        const uint64_t stop = std::min(end, m_blockStart + m_blockLength);
        return {m_block.chars() + (pos - m_blockStart), static_cast<size_t>(stop - pos)};
    }

    void StartMessage(std::string_view firstBytes, bool ownSeparator, const std::string& date) {
        // The message before ends on a line end in every mailbox but a damaged one; without it
        // the separator would be read as part of that message's last line.
        if ((m_written > 0 || !m_out.empty()) && LastByte() != '\n') {
            m_out += '\n';
        }
        if (!ownSeparator) {
            // The message's own line ends, so the added line looks like the rest.
            const size_t lf = firstBytes.find('\n');
            const bool crlf = lf != std::string_view::npos && lf > 0 && firstBytes[lf - 1] == '\r';
            m_out += "From - " + date + (crlf ? "\r\n" : "\n");
        }
    }

    [[nodiscard]] char LastByte() const { return m_out.empty() ? m_lastByte : m_out.back(); }

    bool Flush() {
        if (m_out.empty()) {
            return true;
        }
        errno = 0;
        if (!m_writer.Write(reinterpret_cast<const std::byte*>(m_out.data()), m_out.size())) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_written += m_out.size();
        m_lastByte = m_out.back();
        m_out.clear();
        return true;
    }

    uint64_t m_end;
    DamagedDiskReader m_reader;
    MessageFileWriter& m_writer;
    CAlignedBuffer m_block;
    uint64_t m_blockStart = 0;
    uint64_t m_blockLength = 0;
    std::string m_out;
    uint64_t m_written = 0;
    char m_lastByte = '\n';
    int m_error = 0;
};

// Creates NAME.part for the first NAME free in folder (neither NAME nor NAME.part taken), never
// replacing anything; false with errno set when none could be created. NAME is shortened to
// leave room for ".part" within the file system's name limit.
bool CreateFreePart(const OutputFolder& folder, const std::string& leaf, MessageFileWriter& writer,
                    std::string& name, std::string& note) {
    return MakeUnderFreeName(
        leaf, "file",
        [&](const std::string& candidate) {
            // A kept NAME.part of an earlier save, or NAME itself, makes the name taken.
            const std::string path = folder.Path() + '/' + candidate;
            if (PathExistsNoFollow(path) || PathExistsNoFollow(path + ".part")) {
                errno = EEXIST;
                return false;
            }
            return writer.CreateIn(folder, candidate + ".part");
        },
        name, note, std::string_view(kPartSuffix).size());
}

// What the mbox save takes from the split: its spans, how each began and whether it is a
// deleted message (as far as the split saw; else the source is read again), and the ranges the
// split could not read.
struct MboxSpans {
    const std::vector<MessageSpan>& spans;
    std::function<MailboxSplitter::Start(size_t)> start;
    std::function<MailboxSplitter::Deleted(size_t)> deleted;
    std::vector<ByteRange> splitDamage;
};

MailboxExportResult WriteMbox(const MboxSpans& input, ByteReader& source, const MailboxRef& mailbox,
                              const OutputFolder& root, ProgressSink* progress,
                              MessageFileWriter& writer) {
    const std::vector<MessageSpan>& spans = input.spans;
    MailboxExportResult result;
    result.outputFolder = root.Path();
    LayoutParent parent(root);
    if (!parent.Open(mailbox, result.reason)) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }
    const OutputFolder& folder = parent.Folder();
    std::string name;
    if (!CreateFreePart(folder, parent.LeafName(), writer, name, result.note)) {
        result.outcome = ExportOutcome::FolderUnavailable;
        result.reason = "cannot create the mbox file " + folder.Path() + '/' + parent.LeafName() +
                        kPartSuffix + ": " + OutputErrorText(errno);
        return result;
    }
    const std::string partName = name + kPartSuffix;
    result.mailboxFolder = folder.Path() + '/' + partName;
    const auto keptPart = [&result, &partName, &folder](std::string reason) {
        result.partFiles = 1;
        result.reason = std::move(reason) + "; the messages written so far are kept in " + partName;
        if (!result.note.empty()) {
            result.reason += "; " + result.note;
        }
        (void)folder.Sync();
    };

    uint64_t spansEnd = 0;
    for (const MessageSpan& span : spans) {
        spansEnd = std::max(spansEnd, span.offset + span.length);
    }
    CMboxWriter mbox(source, writer, spansEnd);
    if (!mbox.IsValid()) {
        writer.Close();
        result.outcome = ExportOutcome::Incomplete;
        keptPart("not enough memory to copy the messages");
        return result;
    }
    const std::string date = SeparatorDate(CurrentTime());
    const auto count = static_cast<uint64_t>(spans.size());
    uint64_t unreadable = 0;
    for (uint64_t n = 0; n < count; ++n) {
        // Between messages only: the messages in the file stay whole.
        if (progress != nullptr && progress->StopRequested()) {
            writer.Close();
            result.outcome = ExportOutcome::Stopped;
            keptPart(StoppedText(result.messagesWritten, count));
            return result;
        }
        const auto index = static_cast<size_t>(n);
        const MessageSpan& span = spans[index];
        // A mailbox changed since its split holds other bytes at these spans: what is in the
        // file so far is whole, the rest is not saved.
        const MailboxSplitter::Start start = input.start(index);
        const bool changed =
            SourceChangedAt(source, span, start == MailboxSplitter::Start::Separator);
        // The split knows how its spans begin; other spans are looked at.
        const bool ownSeparator = start == MailboxSplitter::Start::Unknown
                                      ? StartsWithSeparator(source, span)
                                      : start == MailboxSplitter::Start::Separator;
        const CMboxWriter::End end =
            changed ? CMboxWriter::End::Shrunk : mbox.AddMessage(span, ownSeparator, date);
        if (end == CMboxWriter::End::Shrunk) {
            writer.Close();
            result.outcome = ExportOutcome::SourceChanged;
            keptPart(std::string(kSourceChanged) + "; " + std::to_string(result.messagesWritten) +
                     " of " + std::to_string(count) + " messages saved");
            return result;
        }
        if (end == CMboxWriter::End::Failed) {
            writer.Close();
            result.outcome = ExportOutcome::Incomplete;
            keptPart("cannot write the mbox file: " + OutputErrorText(mbox.WriteError()));
            return result;
        }
        if (end == CMboxWriter::End::Unreadable) {
            ++unreadable;
        } else {
            ++result.messagesWritten;
            const MailboxSplitter::Deleted deleted = input.deleted(index);
            if (deleted == MailboxSplitter::Deleted::Unknown
                    ? IsDeletedMessage(source, span)
                    : deleted == MailboxSplitter::Deleted::Yes) {
                ++result.deletedWritten;
            }
        }
        if (progress != nullptr) {
            progress->OnProgress(ProgressPercent(count, n + 1));
        }
    }
    int error = 0;
    const FileNaming naming = NameWrittenFile(writer, folder, partName, name, error);
    if (naming == FileNaming::Replaced) {
        (void)folder.Sync();
        result.outcome = ExportOutcome::Incomplete;
        result.reason = ReplacedPartText(folder.Path(), partName);
        return result;
    }
    if (naming == FileNaming::KeptPart) {
        result.outcome = ExportOutcome::Incomplete;
        keptPart("cannot write the mbox file " + name + ": " + OutputErrorText(error));
        return result;
    }
    result.mailboxFolder = folder.Path() + '/' + name;
    const bool flushed = folder.Sync();
    const std::string damage = MailboxSplitter::DescribeDamage(
        DamagedDiskReader::Merged(input.splitDamage, mbox.Damage()), spans);
    if (damage.empty() && flushed) {
        result.outcome = ExportOutcome::Saved;
        return result;
    }
    std::vector<std::string> reasons;
    if (!flushed) {
        result.outcome = ExportOutcome::Incomplete;
        reasons.push_back("cannot flush the folder " + folder.Path() + ": " +
                          OutputErrorText(errno));
    } else {
        result.outcome = ExportOutcome::Damaged;
    }
    if (!damage.empty()) {
        reasons.push_back(damage + "; unreadable bytes are zeros in " + name);
    }
    if (unreadable > 0) {
        reasons.push_back(std::to_string(unreadable) + " of " + std::to_string(count) +
                          " messages could not be read at all and are left out");
    }
    if (!result.note.empty()) {
        reasons.push_back(result.note);
    }
    for (const std::string& reason : reasons) {
        result.reason += (result.reason.empty() ? "" : "; ") + reason;
    }
    return result;
}

// The mailbox opened exclusively, or the reason it cannot be.
MailboxExportResult OpenFailed(const MailboxRef& mailbox) {
    MailboxExportResult result;
    result.outcome = ExportOutcome::SourceUnavailable;
    result.reason = OpenFailureText(mailbox.path, errno);
    return result;
}

}  // namespace

void MboxLineEscaper::Release(std::string& out, bool escape) {
    if (escape) {
        out += '>';
    }
    out.append(static_cast<size_t>(m_quotes), '>');
    out.append(kFrom.substr(0, m_matched));
    m_quotes = 0;
    m_matched = 0;
}

void MboxLineEscaper::Feed(std::string_view bytes, std::string& out) {
    size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        switch (m_state) {
            case State::InLine: {
                const size_t lf = bytes.find('\n', at);
                const size_t stop = lf == std::string_view::npos ? bytes.size() : lf + 1;
                out.append(bytes.substr(at, stop - at));
                at = stop;
                if (lf != std::string_view::npos) {
                    m_state = State::LineStart;
                }
                continue;
            }
            case State::LineStart:
            case State::Quotes:
                if (c == '>') {
                    ++m_quotes;
                    m_state = State::Quotes;
                    ++at;
                    continue;
                }
                if (c == kFrom[0]) {
                    m_matched = 1;
                    m_state = State::Matching;
                    ++at;
                    continue;
                }
                break;
            case State::Matching:
                if (c == kFrom[m_matched]) {
                    ++at;
                    if (++m_matched == kFrom.size()) {
                        Release(out, true);
                        m_state = State::InLine;
                    }
                    continue;
                }
                break;
        }
        // The line is no "From " line: what was held back goes out as it was, and c is read
        // again as an ordinary byte of the line.
        Release(out, false);
        m_state = State::InLine;
    }
}

void MboxLineEscaper::Finish(std::string& out) {
    if (m_state == State::Quotes || m_state == State::Matching) {
        Release(out, false);
    }
    m_state = State::InLine;
}

MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans, const MailboxRef& mailbox,
                               const std::string& outputRoot, ProgressSink* progress) {
    DiskMessageFileWriter writer;
    return ExportMbox(spans, mailbox, outputRoot, progress, writer);
}

MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans, const MailboxRef& mailbox,
                               const std::string& outputRoot, ProgressSink* progress,
                               MessageFileWriter& writer) {
    // Opened before anything is created: a mailbox in use leaves no trace in the output.
    FileHandle file = MailboxSplitter::OpenMailboxFile(mailbox.path);
    if (!file.IsOpen()) {
        return OpenFailed(mailbox);
    }
    CFileReader reader(file);
    return ExportMbox(spans, reader, mailbox, outputRoot, progress, writer);
}

MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans, ByteReader& source,
                               const MailboxRef& mailbox, const std::string& outputRoot,
                               ProgressSink* progress, MessageFileWriter& writer) {
    MailboxExportResult result;
    OutputFolder root;
    if (!OpenExportRoot(outputRoot, root, result)) {
        return result;
    }
    return WriteMbox({spans,
                      [](size_t) { return MailboxSplitter::Start::Unknown; },
                      [](size_t) { return MailboxSplitter::Deleted::Unknown; },
                      {}},
                     source, mailbox, root, progress, writer);
}

MailboxExportResult ExportMbox(const MailboxSplitter& split, ByteReader& source,
                               const MailboxRef& mailbox, const OutputFolder& root,
                               ProgressSink* progress, MessageFileWriter& writer) {
    return split.WithEmptyNamed(
        WriteMbox({split.Spans(), [&split](size_t index) { return split.RecordedStart(index); },
                   [&split](size_t index) { return split.RecordedDeleted(index); }, split.Damage()},
                  source, mailbox, root, progress, writer));
}

MailboxExportResult ExportMbox(const MailboxSplitter& split, const MailboxRef& mailbox,
                               const OutputFolder& root, ProgressSink* progress) {
    FileHandle opened;
    if (!split.Source().IsOpen()) {
        opened = MailboxSplitter::OpenMailboxFile(mailbox.path);
        if (!opened.IsOpen()) {
            return OpenFailed(mailbox);
        }
    }
    CFileReader reader(split.Source().IsOpen() ? split.Source() : opened);
    DiskMessageFileWriter writer;
    return ExportMbox(split, reader, mailbox, root, progress, writer);
}
