// Reading the attachments of the summarised message, for the preview's Open, Save, Save All and
// sizes: the message is parsed again whole with contents decoded.
#include "engine/mime/CMessageSummary.h"

#include <cstddef>
#include <exception>

#include "engine/mime/CMimeMessage.h"

namespace {

// Visits every named part in the order Summarise lists them (parts in order, an attached
// message's own attachments after the part that carries it), with its index; false once visit
// says stop.
template <typename Visit>
bool EachAttachment(const CMimeBody& body, size_t& index, Visit&& visit) {
    if (body.IsSplit()) {
        for (const auto& part : body.Parts()) {
            if (!EachAttachment(*part, index, visit)) {
                return false;
            }
        }
        return true;
    }
    if (body.HasAttachmentName() && !visit(index++, body)) {
        return false;
    }
    if (const CMimeBody* inner = body.EmbeddedMessage()) {
        return EachAttachment(*inner, index, visit);
    }
    return true;
}

// Reads the message at span whole (with the parser's ten-byte zero tail) and parses it with
// contents decoded; leading zero bytes (a crash's leftovers) are not the message. Throws
// std::bad_alloc.
void ParseWhole(const FileHandle& file, const MessageSpan& span, CMimeMessage& parsed,
                std::string& message) {
    message.assign(static_cast<size_t>(span.length) + 10, '\0');
    size_t got = 0;
    while (got < span.length) {
        const int64_t n = ReadFileAt(file, span.offset + got, message.data() + got,
                                     static_cast<size_t>(span.length) - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    size_t start = 0;
    while (start < got && message[start] == '\0') {
        ++start;
    }
    (void)parsed.Parse(message.data() + start, static_cast<int64_t>(got - start),
                       BodyContents::DecodeWithMessages);
}

}  // namespace

bool CMessageSummary::AttachmentContent(const std::string& path, const MessageSpan& span,
                                        size_t index, std::string& bytes) {
    bytes.clear();
    const FileHandle file = OpenFile(path, OpenKind::Raw);
    return file.IsOpen() && AttachmentContent(file, span, index, bytes);
}

bool CMessageSummary::AttachmentContent(const FileHandle& file, const MessageSpan& span,
                                        size_t index, std::string& bytes) {
    bytes.clear();
    try {
        std::string message;
        CMimeMessage parsed;
        ParseWhole(file, span, parsed, message);
        const CMimeBody* attachment = nullptr;
        size_t at = 0;
        (void)EachAttachment(parsed, at, [&](size_t i, const CMimeBody& part) {
            attachment = i == index ? &part : nullptr;
            return attachment == nullptr;
        });
        if (attachment == nullptr || !attachment->HasContent()) {
            return false;
        }
        bytes.assign(attachment->Content());
        return true;
    } catch (const std::exception&) {
        bytes = std::string();
        return false;
    }
}

bool CMessageSummary::EachAttachmentContent(const FileHandle& file, const MessageSpan& span,
                                            uint64_t maxLength, const AttachmentSink& take) {
    if (!file.IsOpen() || span.length > maxLength) {
        return false;
    }
    try {
        std::string message;
        CMimeMessage parsed;
        ParseWhole(file, span, parsed, message);
        size_t index = 0;
        return EachAttachment(parsed, index, [&take](size_t at, const CMimeBody& part) {
            return take(at, part.HasContent() ? part.Content() : std::string_view());
        });
    } catch (const std::exception&) {
        return false;
    }
}
