#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/ByteRange.h"
#include "engine/base/MessageSpan.h"
#include "engine/mime/CMessageSummary.h"

class MailboxMessages;

// One row of the message list, as the program's list and `mailvane-cli list` both show it: the
// message's place, where it lies and the header texts of a light parse (one reading, so the two
// never disagree).
struct MessageListRow {
    size_t index = 0;  // the message's place in the mailbox, from 0
    // Where the message lies: in the mbox file, or in a message folder's files laid end to end.
    MessageSpan span;
    // Header texts as written ("Unknown" when the field is missing); a folded value keeps its
    // line breaks, which a one-line cell leaves out.
    std::string from;
    std::string to;
    std::string subject;
    std::string date;
    bool hasAttachments = false;
    bool deleted = false;  // awaiting compaction in the mail program
    bool damaged = false;  // read past damage (zero bytes, unreadable sectors)
    // Why the message's own file could not be opened (a message folder's); empty when it was.
    // The row is kept, with "Unknown" texts.
    std::string openFailure;
    // Where the message lies in the file it was read from (its own file in a message folder).
    MessageSpan inFile;
    // Sectors that failed while its header block was read, in that file's offsets: read as zeros,
    // so every header that could be read is shown.
    std::vector<ByteRange> unreadable;
    // Memory ran out while its header block was read: the texts are "Unknown".
    bool headersUnread = false;
    // A remark shown with the row, for rows that are not whole messages of the mailbox; empty
    // for an ordinary message.
    std::string note;
};

// Reads list rows out of an opened mailbox, one at a time, reusing one summary for all of
// them. The calling rules are MailboxMessages': one thread at a time.
class MessageRowReader {
public:
    [[nodiscard]] MessageListRow Read(MailboxMessages& messages, size_t index);

private:
    CMessageSummary m_summary;
};
