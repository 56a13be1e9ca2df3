#include "engine/mime/CMessageSummary.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "engine/mime/CMimeMessage.h"
#include "engine/mime/DisplayText.h"
#include "engine/mime/HeaderText.h"
#include "engine/mime/HtmlReferences.h"
#include "engine/mime/MimeChar.h"
#include "engine/mime/PlainTextHtml.h"

namespace {

constexpr std::string_view kUnknown = "Unknown";
constexpr std::string_view kNameSeparator = "???#";

constexpr std::string_view kForwardTitle = "---------- Forwarded message ----------";

const CMimeHeaderField* ContentTypeField(const CMimeBody& body) {
    return body.FindField("Content-Type");
}

std::string CharsetOf(const CMimeBody& body) {
    std::string charset;
    if (const CMimeHeaderField* type = ContentTypeField(body)) {
        type->GetParameter("charset", charset);
    }
    return charset;
}

// The charset the message declares for its text: that of its Content-Type, else that of its
// first text part that names one. Raw 8-bit header text is read in it (what mail programs do).
std::string BodyCharset(const CMimeBody& message) {
    std::string charset = CharsetOf(message);
    if (!charset.empty()) {
        return charset;
    }
    std::vector<const CMimeBody*> leaves;
    message.CollectLeaves(leaves);
    for (const CMimeBody* leaf : leaves) {
        if (leaf->Type().IsType("text")) {
            charset = CharsetOf(*leaf);
            if (!charset.empty()) {
                break;
            }
        }
    }
    return charset;
}

// A header text: the value unfolded, each encoded word in its own charset.
std::string FieldText(const CMimeHeader& header, std::string_view name,
                      std::string_view bodyCharset) {
    const CMimeHeaderField* field = header.FindField(name);
    if (field == nullptr) {
        return {};
    }
    const std::string& raw = field->RawValue();
    return HeaderText::Decode(std::string_view(raw.c_str()), bodyCharset);
}

std::string TakeOrUnknown(std::string& member) {
    if (member.empty()) {
        member = kUnknown;
    }
    return member;
}

std::string TrimAngles(std::string_view id) {
    while (!id.empty() && MimeChar::IsWhitespaceChar(id.front())) {
        id.remove_prefix(1);
    }
    while (!id.empty() && MimeChar::IsWhitespaceChar(id.back())) {
        id.remove_suffix(1);
    }
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    return std::string(id);
}

// The Content-ID by which the HTML may show body as an inline image; empty when it has none or
// its Content-Disposition makes it an attachment (RFC 2183), which stays listed.
std::string InlineContentId(const CMimeBody& body) {
    const char* id = body.FieldValue("Content-ID");
    if (id == nullptr) {
        return {};
    }
    if (const char* disposition = body.FieldValue("Content-Disposition")) {
        std::string_view kind(disposition);
        while (!kind.empty() && MimeChar::IsWhitespaceChar(kind.front())) {
            kind.remove_prefix(1);
        }
        if (MimeChar::StartsWithNoCase(kind, "attachment")) {
            return {};
        }
    }
    return TrimAngles(id);
}

}  // namespace

void CMessageSummary::ClearFor(SummaryMode mode) {
    m_hasAttachments = false;
    m_attachments.clear();
    m_attachmentParts.clear();
    m_namedParts.clear();
    m_remote.clear();
    if (mode == SummaryMode::Light) {
        m_status = {};
        m_fromText.clear();
        m_toText.clear();
        m_subjectText.clear();
        m_dateText.clear();
    } else {
        m_ccText.clear();
        m_plainBody.clear();
        m_htmlBody.clear();
    }
}

void CMessageSummary::LoadFrom(const MessageOutline::Reader& read, uint64_t length,
                               SummaryMode mode) {
    ClearFor(mode);
    m_loadFailed = false;
    const auto keep =
        mode == SummaryMode::Full ? MessageOutline::Keep::Shown : MessageOutline::Keep::Structure;
    try {
        if (m_outline.Build(read, length, keep)) {
            Summarise(mode);
            return;
        }
    } catch (const std::exception&) {
        // Out of memory while parsing: fall through to the empty results.
    }
    m_loadFailed = true;
    ClearFor(mode);
}

void CMessageSummary::Load(const FileHandle& file, const MessageSpan& span, SummaryMode mode) {
    if (!file.IsOpen()) {
        ClearFor(mode);
        m_loadFailed = false;
        return;
    }
    LoadFrom(
        [&file, &span](uint64_t offset, char* buffer, size_t size) {
            return ReadFileAt(file, span.offset + offset, buffer, size);
        },
        span.length, mode);
}

void CMessageSummary::Load(ByteReader& reader, const MessageSpan& span, SummaryMode mode) {
    LoadFrom(
        [&reader, &span](uint64_t offset, char* buffer, size_t size) {
            return reader.ReadAt(span.offset + offset,
                                 {reinterpret_cast<std::byte*>(buffer), size});
        },
        span.length, mode);
}

void CMessageSummary::Load(const std::string& mailboxPath, const MessageSpan& span,
                           SummaryMode mode) {
    const FileHandle file = OpenFile(mailboxPath, OpenKind::Raw);
    Load(file, span, mode);
}

void CMessageSummary::LoadBytes(std::string_view bytes, SummaryMode mode) {
    LoadFrom(
        [bytes](uint64_t offset, char* buffer, size_t size) -> int64_t {
            const size_t n = std::min<size_t>(size, bytes.size() - static_cast<size_t>(offset));
            std::memcpy(buffer, bytes.data() + offset, n);
            return static_cast<int64_t>(n);
        },
        bytes.size(), mode);
}

// What one message of the tree shows: the outer message, or a message forwarded inside it.
struct CMessageSummary::Section {
    std::string plain;
    std::string html;
    std::string from;
    std::string subject;
    std::string date;
};

void CMessageSummary::Summarise(SummaryMode mode) {
    const char* data = m_outline.Data();
    const char* const end = data + m_outline.Length();
    CMimeMessage message;
    (void)message.Parse(data, end - data,
                        mode == SummaryMode::Light ? BodyContents::Skip : BodyContents::Decode);
    m_bodyCharset = BodyCharset(message);
    if (mode == SummaryMode::Light) {
        // Read from the outline's bytes as the save reads it from the mailbox, so that the list
        // and the save's totals agree.
        m_status =
            MozillaStatus::FromHeader(std::string_view(data, static_cast<size_t>(end - data)));
        m_fromText = FieldText(message, "From", m_bodyCharset);
        m_toText = FieldText(message, "To", m_bodyCharset);
        m_subjectText = FieldText(message, "Subject", m_bodyCharset);
        m_dateText = FieldText(message, "Date", m_bodyCharset);
    } else {
        m_ccText = FieldText(message, "Cc", m_bodyCharset);
    }
    const std::string_view head(data, static_cast<size_t>(end - data));
    const size_t lf = head.find('\n');
    m_lineBreak = lf != std::string_view::npos && lf > 0 && head[lf - 1] == '\r'
                      ? std::string_view("\r\n")
                      : std::string_view("\n");
    std::vector<Section> sections(1);
    Walk(message, mode, sections, 0);
    if (mode == SummaryMode::Full) {
        Compose(sections, m_lineBreak);
        AddLeftOutNote(m_lineBreak);
        ListAttachments();
    }
}

void CMessageSummary::ListAttachments() {
    HtmlReferences references = FindHtmlReferences(m_htmlBody);
    m_remote = std::move(references.remote);
    const std::unordered_set<std::string> shown(references.contentIds.begin(),
                                                references.contentIds.end());
    for (NamedPart& part : m_namedParts) {
        if (!part.inlineId.empty() && shown.contains(part.inlineId)) {
            continue;
        }
        m_attachments.push_back(std::move(part.name));
        m_attachmentParts.push_back(part.index);
    }
    m_namedParts.clear();
}

void CMessageSummary::AddLeftOutNote(std::string_view nl) {
    std::string note;
    if (m_outline.TextBytesLeftOut() > 0) {
        note = "[A text of this message is longer than shown: " +
               std::to_string(m_outline.TextBytesLeftOut()) + " bytes of it are left out.]";
    } else if (m_outline.Truncated()) {
        note = "[The message is cut here: it has more parts or header lines than are read.]";
    } else {
        return;
    }
    if (!m_plainBody.empty() || m_htmlBody.empty()) {
        if (!m_plainBody.empty() && !m_plainBody.ends_with('\n')) {
            m_plainBody += nl;
        }
        m_plainBody += note;
        m_plainBody += nl;
    }
    if (!m_htmlBody.empty()) {
        m_htmlBody += "<p>" + PlainTextToHtml(note) + "</p>";
    }
}

void CMessageSummary::Walk(const CMimeBody& body, SummaryMode mode, std::vector<Section>& sections,
                           size_t section) {
    if (body.IsSplit()) {
        for (const auto& part : body.Parts()) {
            Walk(*part, mode, sections, section);
        }
        return;
    }
    std::string name;
    std::string nameCharset;
    if (body.AttachmentName(name, nameCharset)) {
        m_hasAttachments = true;
        if (mode == SummaryMode::Full) {
            const size_t index = m_namedParts.size();
            m_namedParts.push_back(
                {nameCharset.empty()
                     ? HeaderText::Decode(std::string_view(name.c_str()), m_bodyCharset)
                     : ToDisplayText(std::string_view(name.c_str()), nameCharset),
                 index, InlineContentId(body)});
        }
    }
    if (const CMimeBody* inner = body.EmbeddedMessage()) {
        const size_t index = sections.size();
        sections.emplace_back();
        if (mode == SummaryMode::Full) {
            const std::string charset = BodyCharset(*inner);
            sections[index].from = FieldText(*inner, "From", charset);
            sections[index].subject = FieldText(*inner, "Subject", charset);
            sections[index].date = FieldText(*inner, "Date", charset);
        }
        Walk(*inner, mode, sections, index);
        return;
    }
    if (mode != SummaryMode::Full) {
        return;
    }
    // A multipart without a usable boundary is shown as the text it is.
    const MediaType type = body.Type();
    const bool plain = type.Is("text", "plain") || type.IsType("multipart");
    if (!plain && !type.Is("text", "html")) {
        return;
    }
    // Zero bytes become blanks after the conversion: in UTF-16 they are part of characters.
    std::string text = ToDisplayText(body.Content(), CharsetOf(body));
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::string& shown = plain ? sections[section].plain : sections[section].html;
    // The line break before a delimiter belongs to the delimiter, so consecutive text parts
    // would run together: a line break (plain) or a rule (HTML) parts them, as mail programs
    // show them.
    if (!shown.empty() && !text.empty()) {
        if (!plain) {
            shown += "<hr>";
        } else if (!shown.ends_with('\n')) {
            shown += m_lineBreak;
        }
    }
    shown += text;
}

void CMessageSummary::Compose(std::vector<Section>& sections, std::string_view nl) {
    m_plainBody = std::move(sections.front().plain);
    m_htmlBody = std::move(sections.front().html);
    if (sections.size() == 1) {
        return;
    }
    bool anyHtml = !m_htmlBody.empty();
    for (const Section& s : sections) {
        anyHtml = anyHtml || !s.html.empty();
    }
    // Once any message of the tree has HTML, the preview shows HTML: the plain texts join it.
    if (anyHtml && m_htmlBody.empty()) {
        m_htmlBody = PlainTextToHtml(m_plainBody);
    }
    for (size_t i = 1; i < sections.size(); ++i) {
        Section& s = sections[i];
        if (!m_plainBody.empty()) {
            if (!m_plainBody.ends_with('\n')) {
                m_plainBody += nl;
            }
            m_plainBody += nl;
        }
        m_plainBody += kForwardTitle;
        m_plainBody += nl;
        std::string block = std::string(kForwardTitle) + "\n";
        for (const auto& [label, value] :
             {std::pair<std::string_view, const std::string&>{"From: ", s.from},
              {"Subject: ", s.subject},
              {"Date: ", s.date}}) {
            if (!value.empty()) {
                m_plainBody += label;
                m_plainBody += value;
                m_plainBody += nl;
                block += std::string(label) + value + "\n";
            }
        }
        m_plainBody += nl;
        m_plainBody += s.plain;
        if (anyHtml) {
            m_htmlBody += "<hr><p>" + PlainTextToHtml(block) + "</p>";
            m_htmlBody += s.html.empty() ? PlainTextToHtml(s.plain) : s.html;
        }
    }
}

std::string CMessageSummary::FromText() {
    return TakeOrUnknown(m_fromText);
}
std::string CMessageSummary::ToText() {
    return TakeOrUnknown(m_toText);
}
std::string CMessageSummary::SubjectText() {
    return TakeOrUnknown(m_subjectText);
}
std::string CMessageSummary::DateText() {
    return TakeOrUnknown(m_dateText);
}

std::string CMessageSummary::AttachmentNames() const {
    std::string out;
    for (const std::string& name : m_attachments) {
        out += name;
        out += kNameSeparator;
    }
    return out;
}

bool CMessageSummary::ContentById(std::string_view cid, std::string& bytes) const {
    bytes.clear();
    const char* data = m_outline.Data();
    const char* const end = data + m_outline.Length();
    if (data == end) {
        return false;
    }
    try {
        return FindContentById(data, end, cid, bytes);
    } catch (const std::exception&) {
        bytes = std::string();
        return false;
    }
}

bool CMessageSummary::FindContentById(const char* data, const char* end, std::string_view cid,
                                      std::string& bytes) {
    CMimeMessage message;
    (void)message.Parse(data, end - data);
    std::vector<const CMimeBody*> leaves;
    message.CollectLeaves(leaves);
    const std::string wanted = TrimAngles(cid);
    for (const CMimeBody* leaf : leaves) {
        const char* id = leaf->FieldValue("Content-ID");
        if (id != nullptr && !wanted.empty() && TrimAngles(id) == wanted) {
            bytes.assign(leaf->Content());
            return true;
        }
    }
    return false;
}
