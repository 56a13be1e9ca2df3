// Header value decoding: encoded words in B and Q form, plain text and folds between them.
#include "engine/mime/DisplayText.h"
#include "engine/mime/MimeCodecs.h"
#include "fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto codec = CreateFieldCodec("Subject");
    DecodeBothWays(*codec, data, size);
    // Whatever charset the value names, the display text is UTF-8.
    codec->SetInput(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    std::string value(static_cast<size_t>(codec->OutputSize()), '\0');
    value.resize(static_cast<size_t>(codec->WriteOutput(value.data(), codec->OutputSize())));
    FUZZ_CHECK(IsValidUtf8(ToDisplayText(value, codec->GetCharset())));
    return 0;
}
