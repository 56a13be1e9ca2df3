#pragma once

#include "engine/indexes/MorkDocument.h"

// Reads doc's bytes (already in its storage) into its names, rows and tables, as
// MorkDocument::Read describes. Internal to MorkDocument; may throw std::bad_alloc, which Read
// turns into an empty document.
void ParseMork(MorkDocument& doc, const MorkReadOptions& options);
