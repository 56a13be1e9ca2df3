#include "engine/mime/CMessageSummary.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/mime/CMimeMessage.h"
#include "engine/mime/DisplayText.h"
#include "engine/mime/HeaderText.h"
#include "engine/mime/MimeChar.h"
#include "engine/mime/PlainTextHtml.h"

namespace {

constexpr size_t kTerminator = 10;  // zero bytes after the message for the parser's look-ahead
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

}  // namespace

void CMessageSummary::ClearFor(SummaryMode mode) {
    m_hasAttachments = false;
    m_attachments.clear();
    if (mode == SummaryMode::Light) {
        m_fromText.clear();
        m_toText.clear();
        m_subjectText.clear();
        m_dateText.clear();
    } else {
        m_plainBody.clear();
        m_htmlBody.clear();
        m_ccText.clear();
    }
}

bool CMessageSummary::StoreBytes(std::string_view bytes) {
    try {
        m_buffer.resize(bytes.size() + kTerminator);
    } catch (const std::exception&) {
        m_length = 0;
        return false;
    }
    std::memcpy(m_buffer.data(), bytes.data(), bytes.size());
    std::fill_n(m_buffer.data() + bytes.size(), kTerminator, '\0');
    m_length = bytes.size();
    return true;
}

bool CMessageSummary::ReadSpan(const FileHandle& file, const MessageSpan& span) {
    m_length = 0;
    if (span.length > SIZE_MAX - kTerminator) {
        return false;
    }
    const auto length = static_cast<size_t>(span.length);
    try {
        m_buffer.resize(length + kTerminator);
    } catch (const std::exception&) {
        return false;
    }
    if (!file.IsOpen()) {
        return false;
    }
    const int64_t got = ReadFileAt(file, span.offset, m_buffer.data(), length);
    // Bytes that could not be read stay zero, like the terminator after them.
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(kept), m_buffer.end(), '\0');
    m_length = length;
    return true;
}

void CMessageSummary::Load(const FileHandle& file, const MessageSpan& span, SummaryMode mode) {
    ClearFor(mode);
    if (ReadSpan(file, span)) {
        Summarise(mode);
    }
}

void CMessageSummary::Load(const std::string& mailboxPath, const MessageSpan& span,
                           SummaryMode mode) {
    const FileHandle file = OpenFile(mailboxPath, OpenKind::Raw);
    Load(file, span, mode);
}

void CMessageSummary::LoadBytes(std::string_view bytes, SummaryMode mode) {
    ClearFor(mode);
    if (StoreBytes(bytes)) {
        Summarise(mode);
    }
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
    const char* data = m_buffer.data();
    const char* const end = data + m_length;
    while (data < end && *data == '\0') {
        ++data;
    }
    CMimeMessage message;
    (void)message.Parse(data, end - data,
                        mode == SummaryMode::Light ? BodyContents::Skip : BodyContents::Decode);
    m_bodyCharset = BodyCharset(message);
    if (mode == SummaryMode::Light) {
        m_fromText = FieldText(message, "From", m_bodyCharset);
        m_toText = FieldText(message, "To", m_bodyCharset);
        m_subjectText = FieldText(message, "Subject", m_bodyCharset);
        m_dateText = FieldText(message, "Date", m_bodyCharset);
    } else {
        m_ccText = FieldText(message, "Cc", m_bodyCharset);
    }
    std::vector<Section> sections(1);
    Walk(message, mode, sections, 0);
    if (mode == SummaryMode::Full) {
        const std::string_view head(data, static_cast<size_t>(end - data));
        const size_t lf = head.find('\n');
        const std::string_view nl = lf != std::string_view::npos && lf > 0 && head[lf - 1] == '\r'
                                        ? std::string_view("\r\n")
                                        : std::string_view("\n");
        Compose(sections, nl);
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
            m_attachments.push_back(
                nameCharset.empty()
                    ? HeaderText::Decode(std::string_view(name.c_str()), m_bodyCharset)
                    : ToDisplayText(std::string_view(name.c_str()), nameCharset));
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
    (plain ? sections[section].plain : sections[section].html) += text;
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

bool CMessageSummary::ParseStored(CMimeMessage& message) const {
    if (m_length == 0) {
        return false;
    }
    const char* data = m_buffer.data();
    const char* const end = data + m_length;
    while (data < end && *data == '\0') {
        ++data;
    }
    (void)message.Parse(data, end - data);
    return true;
}

bool CMessageSummary::ContentById(std::string_view cid, std::string& bytes) const {
    bytes.clear();
    CMimeMessage message;
    if (!ParseStored(message)) {
        return false;
    }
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
