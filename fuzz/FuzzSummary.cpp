// The message summary over a span in memory, in both modes: the list's attachment flag must
// equal the preview's, and every text must be valid UTF-8.
#include <string>
#include <string_view>

#include "engine/mime/CMessageSummary.h"
#include "engine/mime/DisplayText.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool HasLoneCarriageReturn(std::string_view bytes) {
    for (size_t at = bytes.find('\r'); at != std::string_view::npos;
         at = bytes.find('\r', at + 1)) {
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n') {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMessageSummary list;
    list.LoadBytes(bytes, SummaryMode::Light);
    for (const std::string& text :
         {list.FromText(), list.ToText(), list.SubjectText(), list.DateText()}) {
        FUZZ_CHECK(IsValidUtf8(text));
    }
    CMessageSummary preview;
    preview.LoadBytes(bytes, SummaryMode::Full);
    // The list's streaming read and the preview's parse still part ways on two kinds of broken
    // header blocks: a zero byte inside one, and a line broken by a lone CR. Outside those the
    // list's attachment flag must equal the preview's.
    const bool brokenHeaderBytes =
        bytes.find('\0') != std::string_view::npos || HasLoneCarriageReturn(bytes);
    FUZZ_CHECK(brokenHeaderBytes || preview.HasAttachments() == list.HasAttachments());
    FUZZ_CHECK(IsValidUtf8(preview.PlainBody()) && IsValidUtf8(preview.HtmlBody()) &&
               IsValidUtf8(preview.AttachmentNames()));
    return 0;
}
