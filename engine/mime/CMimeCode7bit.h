#pragma once

#include "engine/mime/CMimeCodeBase.h"

// The "7bit" codec: a plain copy. Not registered, so "7bit" reaches the base codec through the
// table's default; kept for callers that want it by type.
class CMimeCode7bit final : public CMimeCodeBase {};
