#pragma once

#include <string>

#include "engine/mime/CMimeCodeBase.h"

// Decodes one header field value: encoded words become their bytes (CMimeEncodedWord), folds
// pass through, no unfolding, comment or quote handling and no charset conversion take place.
// An encoded word inside a quoted parameter value is decoded in place, quotes kept.
// The derived classes name the kind of field a value comes from.
class CFieldCodeBase : public CMimeCodeBase {
public:
    // Charset of the value's first encoded word after WriteOutput; empty when it had none.
    [[nodiscard]] const std::string& GetCharset() const { return m_charset; }
    // Whether an encoder treats the whole value as one word.
    [[nodiscard]] virtual bool WholeValueIsOneWord() const { return false; }

protected:
    int64_t DecodeTo(char* buffer, int64_t capacity) override;

private:
    std::string m_charset;
};
