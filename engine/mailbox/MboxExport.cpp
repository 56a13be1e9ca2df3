#include "engine/mailbox/MboxExport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/mime/MozillaStatus.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Directory.h"

namespace {

constexpr std::string_view kFrom = "From ";
// After a failed block read the span is retried in pieces of this size, so that only the
// unreadable pieces go missing.
constexpr size_t kPieceSize = 8192;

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

// Writes one mbox file from the spans; keeps the counts and the first error.
class CMboxWriter {
public:
    CMboxWriter(ByteReader& source, MessageFileWriter& writer)
        : m_source(source), m_writer(writer), m_block(kExportBlockSize) {
        m_out.reserve(kExportBlockSize + kPieceSize);
    }

    [[nodiscard]] bool IsValid() const { return m_block.IsValid(); }

    // Appends one message; false when a write failed (the file is then cut short).
    bool AddMessage(const MessageSpan& span, bool ownSeparator, const std::string& date) {
        m_unreadable = false;
        MboxLineEscaper escaper(ownSeparator);
        bool first = true;
        const uint64_t end = span.offset + span.length;
        for (uint64_t pos = span.offset; pos < end;) {
            const auto want = static_cast<size_t>(std::min<uint64_t>(end - pos, m_block.size()));
            int64_t got = m_source.ReadAt(pos, {m_block.data(), want});
            if (got < 0) {
                got = m_source.ReadAt(pos, {m_block.data(), std::min(want, kPieceSize)});
            }
            if (got == 0) {
                m_unreadable = true;  // the mailbox is shorter than its spans
                break;
            }
            if (got < 0) {
                m_unreadable = true;
                pos += std::min<uint64_t>(end - pos, kPieceSize);
                continue;
            }
            const std::string_view bytes(reinterpret_cast<const char*>(m_block.data()),
                                         static_cast<size_t>(got));
            if (first) {
                first = false;
                StartMessage(bytes, ownSeparator, date);
            }
            escaper.Feed(bytes, m_out);
            pos += static_cast<uint64_t>(got);
            if (m_out.size() >= kExportBlockSize && !Flush()) {
                return false;
            }
        }
        if (first) {
            StartMessage({}, ownSeparator, date);
        }
        escaper.Finish(m_out);
        return Flush();
    }

    [[nodiscard]] bool LastMessageUnreadable() const { return m_unreadable; }
    [[nodiscard]] int WriteError() const { return m_error; }

private:
    void StartMessage(std::string_view firstBytes, bool ownSeparator, const std::string& date) {
        // The message before ends on a line end in every mailbox but a damaged one; without it
        // the separator would be read as part of that message's last line.
        if (m_written > 0 && m_lastByte != '\n') {
            m_out += '\n';
        }
        if (!ownSeparator) {
            // The message's own line ends, so the added line looks like the rest.
            const size_t lf = firstBytes.find('\n');
            const bool crlf = lf != std::string_view::npos && lf > 0 && firstBytes[lf - 1] == '\r';
            m_out += "From - " + date + (crlf ? "\r\n" : "\n");
        }
    }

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

    ByteReader& m_source;
    MessageFileWriter& m_writer;
    CAlignedBuffer m_block;
    std::string m_out;
    uint64_t m_written = 0;
    char m_lastByte = '\n';
    bool m_unreadable = false;
    int m_error = 0;
};

// Creates NAME.part for the first NAME free in folder (neither NAME nor NAME.part taken), never
// replacing anything; false with errno set when none could be created.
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
        name, note);
}

MailboxExportResult WriteMbox(const std::vector<MessageSpan>& spans, ByteReader& source,
                              const MailboxRef& mailbox, const std::string& outputRoot,
                              ProgressSink* progress, MessageFileWriter& writer) {
    MailboxExportResult result;
    result.outputFolder = outputRoot;
    OutputFolder root;
    if (!OpenOutputRoot(outputRoot, root, result.reason)) {
        result.outcome = ExportOutcome::FolderUnavailable;
        return result;
    }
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
                        ".part: " + OutputErrorText(errno);
        return result;
    }
    const std::string partName = name + ".part";
    result.mailboxFolder = folder.Path() + '/' + partName;
    const auto keptPart = [&result, &partName](std::string reason) {
        result.partFiles = 1;
        result.reason = std::move(reason) + "; the messages written so far are kept in " + partName;
        if (!result.note.empty()) {
            result.reason += "; " + result.note;
        }
    };

    CMboxWriter mbox(source, writer);
    if (!mbox.IsValid()) {
        writer.Close();
        result.outcome = ExportOutcome::Incomplete;
        keptPart("not enough memory to copy the messages");
        return result;
    }
    const std::string date = SeparatorDate(std::time(nullptr));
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
        const MessageSpan& span = spans[static_cast<size_t>(n)];
        const bool ownSeparator = StartsWithSeparator(source, span);
        if (!mbox.AddMessage(span, ownSeparator, date)) {
            writer.Close();
            result.outcome = ExportOutcome::Incomplete;
            keptPart("cannot write the mbox file: " + OutputErrorText(mbox.WriteError()));
            return result;
        }
        if (mbox.LastMessageUnreadable()) {
            ++unreadable;
        } else {
            ++result.messagesWritten;
            if (MozillaStatus::ReadFrom(source, span).Deleted()) {
                ++result.deletedWritten;
            }
        }
        if (progress != nullptr) {
            progress->OnProgress(MailboxSplitter::ProgressPercent(count, n + 1));
        }
    }
    errno = 0;
    if (!writer.Close()) {
        result.outcome = ExportOutcome::Incomplete;
        keptPart("cannot write the mbox file: " + OutputErrorText(errno != 0 ? errno : EIO));
        return result;
    }
    if (!folder.RenameNoReplace(partName, name)) {
        result.outcome = ExportOutcome::Incomplete;
        keptPart("cannot name the mbox file " + name + ": " + OutputErrorText(errno));
        return result;
    }
    result.mailboxFolder = folder.Path() + '/' + name;
    if (unreadable == 0) {
        result.outcome = ExportOutcome::Saved;
        return result;
    }
    result.outcome = ExportOutcome::Incomplete;
    result.reason = std::to_string(unreadable) + " of " + std::to_string(count) +
                    " messages could not be read in full; what could be read of them is in " + name;
    if (!result.note.empty()) {
        result.reason += "; " + result.note;
    }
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
        MailboxExportResult result;
        result.outcome = ExportOutcome::SourceUnavailable;
        result.reason = OpenFailureText(mailbox.path, errno);
        return result;
    }
    CFileReader reader(file);
    return WriteMbox(spans, reader, mailbox, outputRoot, progress, writer);
}

MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans, ByteReader& source,
                               const MailboxRef& mailbox, const std::string& outputRoot,
                               ProgressSink* progress, MessageFileWriter& writer) {
    return WriteMbox(spans, source, mailbox, outputRoot, progress, writer);
}
