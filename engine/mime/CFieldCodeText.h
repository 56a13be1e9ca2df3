#pragma once

#include "engine/mime/CFieldCodeBase.h"

// Unstructured text fields (Subject, Comments, Content-Description).
class CFieldCodeText final : public CFieldCodeBase {
public:
    [[nodiscard]] bool WholeValueIsOneWord() const override { return true; }
};
