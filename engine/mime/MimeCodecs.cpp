#include "engine/mime/MimeCodecs.h"

#include <algorithm>
#include <vector>

#include "engine/mime/CFieldCodeAddress.h"
#include "engine/mime/CFieldCodeParameter.h"
#include "engine/mime/CFieldCodeText.h"
#include "engine/mime/CMimeCodeBase64.h"
#include "engine/mime/CMimeCodeQP.h"
#include "engine/mime/MimeChar.h"

namespace {

template <typename Factory>
struct Entry {
    const char* name;
    Factory factory;
};

template <typename Factory>
void Register(std::vector<Entry<Factory>>& table, const char* name, Factory factory) {
    std::erase_if(table,
                  [name](const Entry<Factory>& e) { return MimeChar::EqualsNoCase(e.name, name); });
    if (factory != nullptr) {
        table.insert(table.begin(), {name, factory});
    }
}

template <typename Codec, typename Base>
std::unique_ptr<Base> Make() {
    return std::make_unique<Codec>();
}

struct Tables {
    std::vector<Entry<TransferCodecFactory>> transfer;
    std::vector<Entry<FieldCodecFactory>> field;
};

// The start-up registration, in its fixed order.
Tables& GetTables() {
    static Tables tables = [] {
        Tables t;
        Register<TransferCodecFactory>(t.transfer, "quoted-printable",
                                       Make<CMimeCodeQP, CMimeCodeBase>);
        Register<TransferCodecFactory>(t.transfer, "base64", Make<CMimeCodeBase64, CMimeCodeBase>);
        for (const char* name : {"Subject", "Comments", "Content-Description"}) {
            Register<FieldCodecFactory>(t.field, name, Make<CFieldCodeText, CFieldCodeBase>);
        }
        for (const char* name : {"From", "To", "Resent-To", "Cc", "Resent-Cc", "Bcc", "Resent-Bcc",
                                 "Reply-To", "Resent-Reply-To"}) {
            Register<FieldCodecFactory>(t.field, name, Make<CFieldCodeAddress, CFieldCodeBase>);
        }
        for (const char* name : {"Content-Type", "Content-Disposition"}) {
            Register<FieldCodecFactory>(t.field, name, Make<CFieldCodeParameter, CFieldCodeBase>);
        }
        return t;
    }();
    return tables;
}

template <typename Factory>
Factory Lookup(const std::vector<Entry<Factory>>& table, const char* name) {
    for (const Entry<Factory>& e : table) {
        if (MimeChar::EqualsNoCase(e.name, name)) {
            return e.factory;
        }
    }
    return nullptr;
}

}  // namespace

void RegisterTransferCodec(const char* name, TransferCodecFactory factory) {
    Register(GetTables().transfer, name, factory);
}

void RegisterFieldCodec(const char* name, FieldCodecFactory factory) {
    Register(GetTables().field, name, factory);
}

std::unique_ptr<CMimeCodeBase> CreateTransferCodec(const char* name) {
    if (name == nullptr || *name == '\0') {
        name = "7bit";
    }
    const TransferCodecFactory factory = Lookup(GetTables().transfer, name);
    return factory != nullptr ? factory() : std::make_unique<CMimeCodeBase>();
}

std::unique_ptr<CFieldCodeBase> CreateFieldCodec(const char* name) {
    const FieldCodecFactory factory = Lookup(GetTables().field, name == nullptr ? "" : name);
    return factory != nullptr ? factory() : std::make_unique<CFieldCodeBase>();
}
