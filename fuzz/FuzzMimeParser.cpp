// The header and body parser, decoding contents and reading the structure only: both must
// build the same tree, embedded messages included; parameters are read from every field.
#include <string>
#include <vector>

#include "engine/mime/CMimeMessage.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ExpectSameTree(const CMimeBody& full, const CMimeBody& bare) {
    FUZZ_CHECK(full.Fields().size() == bare.Fields().size());
    FUZZ_CHECK(full.Parts().size() == bare.Parts().size());
    FUZZ_CHECK(full.KeptWhole() == bare.KeptWhole());
    FUZZ_CHECK(full.IsSplit() == bare.IsSplit());
    FUZZ_CHECK(full.NameParameter() == bare.NameParameter());
    FUZZ_CHECK(full.HasAttachmentName() == bare.HasAttachmentName());
    FUZZ_CHECK(!bare.HasContent());
    for (size_t i = 0; i < full.Parts().size(); ++i) {
        ExpectSameTree(*full.Parts()[i], *bare.Parts()[i]);
    }
    FUZZ_CHECK((full.EmbeddedMessage() == nullptr) == (bare.EmbeddedMessage() == nullptr));
    if (full.EmbeddedMessage() != nullptr) {
        ExpectSameTree(*full.EmbeddedMessage(), *bare.EmbeddedMessage());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser reads one byte past the text: give it the terminator the summary gives.
    std::vector<char> text(data, data + size);
    text.resize(size + 10, '\0');
    const auto length = static_cast<int64_t>(size);
    CMimeMessage full;
    const int64_t r = full.Parse(text.data(), length);
    CMimeMessage bare;
    FUZZ_CHECK(bare.Parse(text.data(), length, BodyContents::Skip) == r);
    ExpectSameTree(full, bare);
    std::vector<const CMimeBody*> leaves;
    FUZZ_CHECK(full.CollectLeaves(leaves) == static_cast<int64_t>(leaves.size()));
    std::string out;
    for (const CMimeBody* leaf : leaves) {
        for (const CMimeHeaderField& field : leaf->Fields()) {
            std::string charset;
            field.GetParameter("charset", out);
            field.GetParameter("filename", out, charset);
        }
        std::vector<char> copy(static_cast<size_t>(leaf->ContentLength()) + 1);
        FUZZ_CHECK(leaf->CopyContent(copy.data(), leaf->ContentLength()) == leaf->ContentLength());
    }
    return 0;
}
