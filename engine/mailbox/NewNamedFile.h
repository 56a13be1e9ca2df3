#pragma once

#include <string>
#include <string_view>

#include "engine/platform/OutputFiles.h"

// Writes bytes as a new file in folder (held open: a link planted in its path is not followed),
// named after name, which a sender may have written: made safe first (SafeAttachmentFileName).
// A taken name gets " (2)", " (3)", ... before its extension ("photo (2).jpg"). The file is
// written under NAME.part and renamed to NAME when whole, replacing nothing, ever; a file that
// could not be finished keeps its .part name. True with the name taken in savedAs; false with
// the reason in words.
[[nodiscard]] bool WriteNewNamedFile(const OutputFolder& folder, std::string_view name,
                                     std::string_view bytes, std::string& savedAs,
                                     std::string& reason);
