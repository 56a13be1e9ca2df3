// The message summary over a span in memory, in both modes: the list's attachment flag must
// equal the preview's, and every text must be valid UTF-8.
#include <string>
#include <string_view>

#include "engine/mime/CMessageSummary.h"
#include "engine/mime/DisplayText.h"
#include "fuzz/FuzzSupport.h"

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
    FUZZ_CHECK(preview.HasAttachments() == list.HasAttachments());
    FUZZ_CHECK(IsValidUtf8(preview.PlainBody()) && IsValidUtf8(preview.HtmlBody()) &&
               IsValidUtf8(preview.AttachmentNames()));
    return 0;
}
