#pragma once

#include <memory>

#include "engine/mime/CFieldCodeBase.h"
#include "engine/mime/CMimeCodeBase.h"

// The two codec tables: transfer codecs by Content-Transfer-Encoding name and field codecs by
// header field name, both matched whole and ASCII case-insensitively.
//
// The standard entries ("quoted-printable", "base64"; the text, address and parameter fields)
// are registered once, thread-safely, before the first Create call returns, so parses on
// several threads need no locking. Register* changes the tables and is meant for start-up only,
// before any thread parses.

using TransferCodecFactory = std::unique_ptr<CMimeCodeBase> (*)();
using FieldCodecFactory = std::unique_ptr<CFieldCodeBase> (*)();

// Removes every entry of that name; a non-null factory is then put at the front. The name is
// kept by pointer and must be a literal.
void RegisterTransferCodec(const char* name, TransferCodecFactory factory);
void RegisterFieldCodec(const char* name, FieldCodecFactory factory);

// A new codec for the encoding name (null or empty counts as "7bit"); the plain copy codec for
// every name not in the table, "7bit", "8bit" and "binary" included. Never null.
[[nodiscard]] std::unique_ptr<CMimeCodeBase> CreateTransferCodec(const char* name);
// A new codec for the field name; CFieldCodeBase for names not in the table. Never null.
[[nodiscard]] std::unique_ptr<CFieldCodeBase> CreateFieldCodec(const char* name);
