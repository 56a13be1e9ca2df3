#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"

class MailboxSplitter;
class MessageFileWriter;
class OutputFolder;

// A split mailbox saved as one mbox file, for importing back into a mail program.
//
// The file takes the mailbox's place in the output layout (OutputLayout.h) and its name, with
// no extension, as Thunderbird names its own mailbox files: <root>/Local Folders/Inbox,
// <root>/Local Folders/Inbox.sbd/Work; a picked file <root>/<its name>. A name already taken in
// this save gets "NAME (2)", "NAME (3)", ... as the folders of the .eml layout do.
//
// The messages follow one another in the order of the spans (of a split mailbox, or the files of
// a message folder laid end to end). Each is its span's bytes, led by
// the span's own separator line when it begins with one and by "From - <the save's local time
// in asctime form>" otherwise. Inside a message every line that matches ">*From " gets one more
// ">" (the mboxrd rule): a program that splits on "From " lines finds exactly these messages, and
// one that reads mboxrd removes the ">" again and gets the original bytes. No other byte changes.
//
// Written as NAME.part, created new inside its folder (never through a link), flushed, and
// renamed to NAME only when every message is in it; NAME is then checked to be the file written
// (a NAME.part swapped for a link or another file fails the mailbox, and the name is given back).
// A stopped save, a failed write or a mailbox changed since its split (shorter than a span, or a
// separator line gone, checked before each message) keeps NAME.part, whose messages up to the
// last one started are whole. Sectors that cannot be read are retried one by one and written as
// zero bytes; the mailbox is then Damaged, its reason naming the ranges. A NAME too long for
// ".part" or " (2)" is shortened, and the note says so.
//
// mailboxFolder in the result is the path of the mbox file (or of NAME.part when it was kept).
// Reports the percent of messages written after each. Thread: the caller's.
[[nodiscard]] MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans,
                                             const MailboxRef& mailbox,
                                             const std::string& outputRoot, ProgressSink* progress);
[[nodiscard]] MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans,
                                             const MailboxRef& mailbox,
                                             const std::string& outputRoot, ProgressSink* progress,
                                             MessageFileWriter& writer);
// The same from a reader standing for mailbox.path (tests).
[[nodiscard]] MailboxExportResult ExportMbox(const std::vector<MessageSpan>& spans,
                                             ByteReader& source, const MailboxRef& mailbox,
                                             const std::string& outputRoot, ProgressSink* progress,
                                             MessageFileWriter& writer);
// The spans of a split, below a root held open since the save made it (nothing is written
// through the root's path). The split's knowledge of which spans began with a separator line
// finds a changed mailbox; its unreadable ranges join the reason. The source is the split's kept
// file, else mailbox.path opened exclusively.
[[nodiscard]] MailboxExportResult ExportMbox(const MailboxSplitter& split,
                                             const MailboxRef& mailbox, const OutputFolder& root,
                                             ProgressSink* progress);
[[nodiscard]] MailboxExportResult ExportMbox(const MailboxSplitter& split, ByteReader& source,
                                             const MailboxRef& mailbox, const OutputFolder& root,
                                             ProgressSink* progress, MessageFileWriter& writer);

// Applies the mboxrd rule to a stream of message bytes, fed in pieces of any size: one more ">"
// before every line that matches ">*From ". The first line (a separator) is left as it is when
// startsWithSeparator. A run of ">" is held back as a count, not as bytes.
class MboxLineEscaper {
public:
    explicit MboxLineEscaper(bool startsWithSeparator)
        : m_state(startsWithSeparator ? State::InLine : State::LineStart) {}
    // Appends the escaped form of bytes to out.
    void Feed(std::string_view bytes, std::string& out);
    // Appends what is held back at the end of the message (a line that ended in its prefix).
    void Finish(std::string& out);

private:
    enum class State { LineStart, Quotes, Matching, InLine };
    void Release(std::string& out, bool escape);

    State m_state;
    uint64_t m_quotes = 0;  // ">" seen at the start of this line
    size_t m_matched = 0;   // bytes of "From " matched after them
};
