// Base64 body decoding.
#include "engine/mime/MimeCodecs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto codec = CreateTransferCodec("base64");
    DecodeBothWays(*codec, data, size);
    return 0;
}
