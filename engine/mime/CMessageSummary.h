#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/mime/MessageOutline.h"
#include "engine/mime/MozillaStatus.h"
#include "engine/platform/FileIo.h"

class CMimeBody;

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
// names; a light Load replaces the four header texts and the status; a full Load replaces
// both bodies.
// Leading zero bytes of a span are skipped; zero bytes inside a shown text become blanks.
// Header texts are unfolded, each encoded word read in its own charset and raw 8-bit text in
// the message's declared body charset (HeaderText). An attachment is a part with a name:
// Content-Disposition "filename", else Content-Type "name" (RFC 2231 forms included); a text
// part with a name is shown and listed. A forwarded message (message/rfc822) is opened: its
// attachments join the list and count for the flag, and its text follows the outer text as a
// forwarded block (a title line, its From, Subject and Date, then its body). An inline image (a
// named part whose Content-ID the HTML body shows through a "cid:" link, not marked as an
// attachment by its Content-Disposition) belongs to the body: the preview does not list it,
// though it counts for the list's flag, which reads no bodies.
class CMessageSummary {
public:
    // Reads the span from file (an open handle of the mailbox, which stays the caller's),
    // streaming: memory does not follow the message's size (MessageOutline). A full Load keeps
    // the first MessageOutline::kPlainLimit raw bytes of each plain text and kHtmlLimit of each
    // HTML text, and says in the body when more was left out. When file is not open, a light
    // Load leaves empty texts and a full Load empty bodies; when memory runs out, the same and
    // LoadFailed is true.
    void Load(const FileHandle& file, const MessageSpan& span, SummaryMode mode);
    // The same through a reader of the mailbox (the damaged-disk reader: unreadable sectors
    // read as zero bytes, so the readable headers still show).
    void Load(ByteReader& reader, const MessageSpan& span, SummaryMode mode);
    // The same from the mailbox at mailboxPath, opened shared (raw) for this call only.
    void Load(const std::string& mailboxPath, const MessageSpan& span, SummaryMode mode);
    // The same over bytes in memory (tests, fuzzing, a message file read whole).
    void LoadBytes(std::string_view bytes, SummaryMode mode);

    // True when the last Load ran out of memory (its results are empty).
    [[nodiscard]] bool LoadFailed() const { return m_loadFailed; }

    // The header texts; "Unknown" when the field was absent or empty (the member then reads
    // "Unknown" as well).
    [[nodiscard]] std::string FromText();
    [[nodiscard]] std::string ToText();
    [[nodiscard]] std::string SubjectText();
    [[nodiscard]] std::string DateText();
    // The Cc field's display text (full mode); empty when the message names no copy recipients.
    [[nodiscard]] const std::string& CcText() const { return m_ccText; }
    // Contents of the text/plain and text/html leaves, each in its declared charset, appended
    // leaf after leaf (full mode), parted by a line break (plain) or a rule (HTML), then the
    // forwarded blocks. A leaf without Content-Type, with
    // an unreadable one, of bare "text" or a multipart without a usable boundary is plain.
    // When any message of the tree has HTML, the HTML body holds every block (plain text made
    // HTML by PlainTextToHtml), so that the preview, which prefers HTML, loses none.
    [[nodiscard]] const std::string& PlainBody() const { return m_plainBody; }
    [[nodiscard]] const std::string& HtmlBody() const { return m_htmlBody; }
    // Each attachment name followed by "???#".
    [[nodiscard]] std::string AttachmentNames() const;
    [[nodiscard]] const std::vector<std::string>& AttachmentList() const { return m_attachments; }
    // For each entry of AttachmentList, its place among the message's named parts: the index
    // AttachmentContent and EachAttachmentContent use (full mode).
    [[nodiscard]] const std::vector<size_t>& AttachmentParts() const { return m_attachmentParts; }
    // The remote addresses the HTML body refers to (FindHtmlReferences), none of which the
    // preview loads (full mode).
    [[nodiscard]] const std::vector<std::string>& RemoteAddresses() const { return m_remote; }
    [[nodiscard]] bool HasAttachments() const { return m_hasAttachments; }
    // Thunderbird's flags of the message (light mode): the X-Mozilla-Status field of its first
    // header block; no flags without a valid one.
    [[nodiscard]] MozillaStatus Status() const { return m_status; }

    // The decoded bytes of the leaf of the last loaded message whose Content-ID is cid (with or
    // without its angle brackets), for inline images ("cid:" links). False when none has it.
    [[nodiscard]] bool ContentById(std::string_view cid, std::string& bytes) const;
    // The decoded bytes of the attachment at index in AttachmentList of the message at span of
    // the file at path (opened shared for this call). The summary keeps no attachment bytes, so
    // the message is read again, whole: only when the user opens or saves an attachment. False
    // when there is no such attachment, the file cannot be read or memory runs out.
    [[nodiscard]] static bool AttachmentContent(const std::string& path, const MessageSpan& span,
                                                size_t index, std::string& bytes);
    // The same, read through a file already open (the opened mailbox's own handle).
    [[nodiscard]] static bool AttachmentContent(const FileHandle& file, const MessageSpan& span,
                                                size_t index, std::string& bytes);
    // Hands take the decoded bytes of every named part of the message at span, in order, with
    // its index, from one read of the message; take returns false to stop. Messages longer
    // than maxLength are not read. False when the message was not read (too long, unreadable,
    // out of memory) or take stopped.
    using AttachmentSink = std::function<bool(size_t index, std::string_view bytes)>;
    [[nodiscard]] static bool EachAttachmentContent(const FileHandle& file, const MessageSpan& span,
                                                    uint64_t maxLength, const AttachmentSink& take);

private:
    struct Section;
    // A named part met by a full Walk, before inline images are told apart.
    struct NamedPart {
        std::string name;
        size_t index;
        std::string inlineId;  // its Content-ID unless it is marked as an attachment
    };
    void ListAttachments();
    void Walk(const CMimeBody& body, SummaryMode mode, std::vector<Section>& sections,
              size_t section);
    void Compose(std::vector<Section>& sections, std::string_view nl);
    void LoadFrom(const MessageOutline::Reader& read, uint64_t length, SummaryMode mode);
    void Summarise(SummaryMode mode);
    void AddLeftOutNote(std::string_view nl);
    static bool FindContentById(const char* data, const char* end, std::string_view cid,
                                std::string& bytes);
    void ClearFor(SummaryMode mode);

    std::string m_fromText;
    std::string m_toText;
    std::string m_subjectText;
    std::string m_dateText;
    std::string m_ccText;
    std::string m_plainBody;
    std::string m_htmlBody;
    std::vector<std::string> m_attachments;
    std::vector<size_t> m_attachmentParts;
    std::vector<NamedPart> m_namedParts;
    std::vector<std::string> m_remote;
    bool m_hasAttachments = false;
    MozillaStatus m_status;
    std::string m_bodyCharset;              // of the message being summarised
    std::string_view m_lineBreak = "\r\n";  // that message's own (CR LF or LF)
    bool m_loadFailed = false;
    // What was kept of the last message; reused from Load to Load.
    MessageOutline m_outline;
};
