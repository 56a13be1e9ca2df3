#include "engine/mime/CMessageSummary.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/mime/CMimeMessage.h"
#include "engine/mime/DisplayText.h"
#include "engine/mime/MimeChar.h"

namespace {

constexpr size_t kTerminator = 10;  // zero bytes after the message for the parser's look-ahead
constexpr std::string_view kUnknown = "Unknown";
constexpr std::string_view kNameSeparator = "???#";

// A header text: the value up to its first zero byte, in the charset of its first encoded word.
std::string HeaderText(const CMimeHeader& header, std::string_view name) {
    const CMimeHeaderField* field = header.FindField(name);
    if (field == nullptr) {
        return {};
    }
    const std::string& value = field->Value();
    return ToDisplayText(std::string_view(value.c_str()), field->Charset());
}

std::string TakeOrUnknown(std::string& member) {
    if (member.empty()) {
        member = kUnknown;
    }
    return member;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), MimeChar::ToLowerAscii);
    return out;
}

// The value of the first field whose lower-cased name contains "content-type" anywhere.
std::string LooseContentType(const CMimeHeader& header) {
    for (const CMimeHeaderField& field : header.Fields()) {
        if (LowerAscii(field.Name()).find("content-type") != std::string::npos) {
            return std::string(field.Value().c_str());
        }
    }
    return {};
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

void CMessageSummary::Summarise(SummaryMode mode) {
    const char* data = m_buffer.data();
    const char* const end = data + m_length;
    while (data < end && *data == '\0') {
        ++data;
    }
    CMimeMessage message;
    (void)message.Parse(data, end - data,
                        mode == SummaryMode::Light ? BodyContents::Skip : BodyContents::Decode);
    if (mode == SummaryMode::Light) {
        m_fromText = HeaderText(message, "From");
        m_toText = HeaderText(message, "To");
        m_subjectText = HeaderText(message, "Subject");
        m_dateText = HeaderText(message, "Date");
    }
    std::vector<const CMimeBody*> leaves;
    message.CollectLeaves(leaves);
    for (const CMimeBody* leaf : leaves) {
        if (mode == SummaryMode::Full && leaf->IsText()) {
            std::string text(leaf->Content());
            std::replace(text.begin(), text.end(), '\0', ' ');
            std::string charset;
            if (const CMimeHeaderField* type = leaf->FindField("Content-Type")) {
                type->GetParameter("charset", charset);
            }
            const std::string ctype = LowerAscii(LooseContentType(*leaf));
            if (ctype.find("text/plain") != std::string::npos) {
                m_plainBody += ToDisplayText(text, charset);
            }
            if (ctype.find("text/html") != std::string::npos) {
                m_htmlBody += ToDisplayText(text, charset);
            } else if (ctype.empty()) {
                m_plainBody += ToDisplayText(text, charset);
            }
        }
        const std::string name = leaf->NameParameter();
        if (!name.empty()) {
            m_hasAttachments = true;
            const CMimeHeaderField* type = leaf->FindField("Content-Type");
            m_attachments.push_back(ToDisplayText(std::string_view(name.c_str()), type->Charset()));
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
    if (m_length == 0) {
        return false;
    }
    const char* data = m_buffer.data();
    const char* const end = data + m_length;
    while (data < end && *data == '\0') {
        ++data;
    }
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
