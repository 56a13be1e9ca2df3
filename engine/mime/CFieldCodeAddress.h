#pragma once

#include "engine/mime/CFieldCodeBase.h"

// Address fields (From, To, Cc, Bcc, Reply-To and their Resent- forms).
class CFieldCodeAddress final : public CFieldCodeBase {};
