// Reading one attachment of the summarised message, for the preview's Open and Save: the
// message is parsed again with contents decoded, and only that attachment's bytes are kept.
#include "engine/mime/CMessageSummary.h"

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

bool CMessageSummary::AttachmentContent(size_t index, std::string& bytes) const {
    bytes.clear();
    CMimeMessage message;
    if (!ParseStored(message)) {
        return false;
    }
    size_t left = index;
    const CMimeBody* attachment = FindAttachment(message, left);
    // An attached message is kept parsed, without its bytes: it has no content to hand out.
    if (attachment == nullptr || !attachment->HasContent()) {
        return false;
    }
    try {
        bytes.assign(attachment->Content());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
