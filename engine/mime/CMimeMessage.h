#pragma once

#include "engine/mime/CMimeBody.h"

// A whole message: the top-level body with the lookups of the message fields. The values are
// decoded from encoded words into bytes (no charset conversion); null when a field is absent.
// The mailbox separator line that may open a span is read as an ordinary field whose name runs
// to its first colon, so it never passes for "From".
class CMimeMessage final : public CMimeBody {
public:
    [[nodiscard]] const char* FromValue() const { return FieldValue("From"); }
    [[nodiscard]] const char* ToValue() const { return FieldValue("To"); }
    [[nodiscard]] const char* SubjectValue() const { return FieldValue("Subject"); }
    [[nodiscard]] const char* DateValue() const { return FieldValue("Date"); }
};
