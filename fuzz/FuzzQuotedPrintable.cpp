// Quoted-printable body decoding.
#include "engine/mime/MimeCodecs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto codec = CreateTransferCodec("quoted-printable");
    DecodeBothWays(*codec, data, size);
    return 0;
}
