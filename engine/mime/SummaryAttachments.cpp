// Reading one attachment of the summarised message, for the preview's Open and Save: the
// message is parsed again with contents decoded, and only that attachment's bytes are kept.
#include "engine/mime/CMessageSummary.h"

#include <cstddef>
#include <exception>

#include "engine/mime/CMimeMessage.h"

namespace {

// The attachment left places further on, in the order Summarise lists them: parts in order, an
// attached message's own attachments after the part that carries it. Counts left down.
const CMimeBody* FindAttachment(const CMimeBody& body, size_t& left) {
    if (body.IsSplit()) {
        for (const auto& part : body.Parts()) {
            if (const CMimeBody* found = FindAttachment(*part, left)) {
                return found;
            }
        }
        return nullptr;
    }
    if (body.HasAttachmentName()) {
        if (left == 0) {
            return &body;
        }
        --left;
    }
    if (const CMimeBody* inner = body.EmbeddedMessage()) {
        return FindAttachment(*inner, left);
    }
    return nullptr;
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
        // The message and its ten-byte zero tail (the parser's look-ahead).
        std::string message(static_cast<size_t>(span.length) + 10, '\0');
        size_t got = 0;
        while (got < span.length) {
            const int64_t n = ReadFileAt(file, span.offset + got, message.data() + got,
                                         static_cast<size_t>(span.length) - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        // Leading zero bytes (a crash's leftovers) are not the message.
        size_t start = 0;
        while (start < got && message[start] == '\0') {
            ++start;
        }
        CMimeMessage parsed;
        (void)parsed.Parse(message.data() + start, static_cast<int64_t>(got - start),
                           BodyContents::DecodeWithMessages);
        size_t left = index;
        const CMimeBody* attachment = FindAttachment(parsed, left);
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
