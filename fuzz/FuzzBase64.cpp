// Base64 body decoding.
#include "fuzz/FuzzSupport.h"
#include "mime/MimeCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto codec = CreateTransferCodec("base64");
    DecodeBothWays(*codec, data, size);
    return 0;
}
