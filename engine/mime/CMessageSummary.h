#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/mailbox/MessageSpan.h"
#include "engine/platform/FileIo.h"

class CMimeBody;
class CMimeMessage;

enum class SummaryMode {
    // The list row: From, To, Subject and Date texts and the attachment flag. Reads headers and
    // the part structure only; contents are never decoded. The results equal a full parse's.
    Light,
    // The preview: the plain and HTML bodies and the attachment names. The header texts are
    // left as they were (the preview takes them from the list row).
    Full,
};

// What a list row and a preview show of one message, as UTF-8 display text.
//
// Calling order: construct once, then Load for each message (the list reuses one summary and
// one open mailbox for all its rows), then read. Every Load resets the attachment flag and
// names; a light Load replaces the four header texts; a full Load replaces both bodies.
// Leading zero bytes of a span are skipped; zero bytes inside a shown text become blanks.
// Header texts are unfolded, each encoded word read in its own charset and raw 8-bit text in
// the message's declared body charset (HeaderText). An attachment is a part with a name:
// Content-Disposition "filename", else Content-Type "name" (RFC 2231 forms included); a text
// part with a name is shown and listed. A forwarded message (message/rfc822) is opened: its
// attachments join the list and count for the flag, and its text follows the outer text as a
// forwarded block (a title line, its From, Subject and Date, then its body).
class CMessageSummary {
public:
    // Reads the span's bytes from file (an open handle of the mailbox, which stays the
    // caller's). When file is not open or the buffer cannot be allocated, a light Load
    // leaves empty texts and a full Load empty bodies.
    void Load(const FileHandle& file, const MessageSpan& span, SummaryMode mode);
    // The same from the mailbox at mailboxPath, opened shared (raw) for this call only.
    void Load(const std::string& mailboxPath, const MessageSpan& span, SummaryMode mode);
    // The same over bytes in memory (tests, fuzzing, a message file read whole).
    void LoadBytes(std::string_view bytes, SummaryMode mode);

    // The header texts; "Unknown" when the field was absent or empty (the member then reads
    // "Unknown" as well).
    [[nodiscard]] std::string FromText();
    [[nodiscard]] std::string ToText();
    [[nodiscard]] std::string SubjectText();
    [[nodiscard]] std::string DateText();
    // The Cc field's display text (full mode); empty when the message names no copy recipients.
    [[nodiscard]] const std::string& CcText() const { return m_ccText; }
    // Contents of the text/plain and text/html leaves, each in its declared charset, appended
    // leaf after leaf (full mode), then the forwarded blocks. A leaf without Content-Type, with
    // an unreadable one, of bare "text" or a multipart without a usable boundary is plain.
    // When any message of the tree has HTML, the HTML body holds every block (plain text made
    // HTML by PlainTextToHtml), so that the preview, which prefers HTML, loses none.
    [[nodiscard]] const std::string& PlainBody() const { return m_plainBody; }
    [[nodiscard]] const std::string& HtmlBody() const { return m_htmlBody; }
    // Each attachment name followed by "???#".
    [[nodiscard]] std::string AttachmentNames() const;
    [[nodiscard]] const std::vector<std::string>& AttachmentList() const { return m_attachments; }
    [[nodiscard]] bool HasAttachments() const { return m_hasAttachments; }

    // The decoded bytes of the leaf of the last loaded message whose Content-ID is cid (with or
    // without its angle brackets), for inline images ("cid:" links). False when none has it.
    [[nodiscard]] bool ContentById(std::string_view cid, std::string& bytes) const;
    // The decoded bytes of the attachment at index in AttachmentList of the last loaded
    // message. False when there is no such attachment.
    [[nodiscard]] bool AttachmentContent(size_t index, std::string& bytes) const;

private:
    struct Section;
    void Walk(const CMimeBody& body, SummaryMode mode, std::vector<Section>& sections,
              size_t section);
    void Compose(std::vector<Section>& sections, std::string_view nl);
    bool ReadSpan(const FileHandle& file, const MessageSpan& span);
    // Parses the stored message again (past its leading zero bytes); false when none is stored.
    bool ParseStored(CMimeMessage& message) const;
    bool StoreBytes(std::string_view bytes);
    void Summarise(SummaryMode mode);
    void ClearFor(SummaryMode mode);

    std::string m_fromText;
    std::string m_toText;
    std::string m_subjectText;
    std::string m_dateText;
    std::string m_ccText;
    std::string m_plainBody;
    std::string m_htmlBody;
    std::vector<std::string> m_attachments;
    bool m_hasAttachments = false;
    std::string m_bodyCharset;  // of the message being summarised
    // The last message's bytes followed by ten zero bytes; reused from Load to Load.
    std::vector<char> m_buffer;
    size_t m_length = 0;
};
