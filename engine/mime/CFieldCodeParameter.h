#pragma once

#include "engine/mime/CFieldCodeBase.h"

// Fields with ";"-separated parameters (Content-Type, Content-Disposition).
class CFieldCodeParameter final : public CFieldCodeBase {};
