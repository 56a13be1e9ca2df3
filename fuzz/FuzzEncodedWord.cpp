// Header value decoding: encoded words in B and Q form, plain text and folds between them.
#include "engine/mime/DisplayText.h"
#include "engine/mime/HeaderText.h"
#include "engine/mime/MimeCodecs.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto codec = CreateFieldCodec("Subject");
    DecodeBothWays(*codec, data, size);
    // Whatever charset the value names, the display text is UTF-8.
    codec->SetInput(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    std::string value(static_cast<size_t>(codec->OutputSize()), '\0');
    value.resize(static_cast<size_t>(codec->WriteOutput(value.data(), codec->OutputSize())));
    FUZZ_CHECK(IsValidUtf8(ToDisplayText(value, codec->GetCharset())));
    // The display decoding: each word in its own charset, raw text with a fallback charset.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(IsValidUtf8(HeaderText::Decode(raw, "gb2312")));
    FUZZ_CHECK(IsValidUtf8(UndeclaredToDisplayText(raw, "shift_jis")));
    return 0;
}
