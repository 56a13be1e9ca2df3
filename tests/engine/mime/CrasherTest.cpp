#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mime/CMessageSummary.h"
#include "engine/mime/CMimeMessage.h"
#include "engine/mime/MimeCodecs.h"
#include "tests/support/TestSupport.h"

namespace {

struct CrasherRow {
    std::string name;
    std::filesystem::path path;
};

std::vector<CrasherRow> ListCrasherRows() {
    std::vector<CrasherRow> rows;
    const std::filesystem::path dir = std::filesystem::path(MAILVANE_TEST_DATA_DIR) / "crashers";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
            std::string name = entry.path().stem().string();
            for (char& c : name) {
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            }
            rows.push_back({name, entry.path()});
        }
    }
    return rows;
}

class CrasherRows : public testing::TestWithParam<CrasherRow> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CrasherRows);

TEST_P(CrasherRows, RunThroughEveryEntryPoint) {
    const std::string bytes = testing_support::ReadFile(GetParam().path);
    CMessageSummary list;
    list.LoadBytes(bytes, SummaryMode::Light);
    CMessageSummary preview;
    preview.LoadBytes(bytes, SummaryMode::Full);
    EXPECT_EQ(list.HasAttachments(), preview.HasAttachments()) << "the list and the preview agree";
    const std::string text = bytes + std::string(10, '\0');
    CMimeMessage message;
    (void)message.Parse(text.data(), static_cast<int64_t>(bytes.size()));
    for (const char* name : {"quoted-printable", "base64"}) {
        auto codec = CreateTransferCodec(name);
        codec->SetInput(bytes.data(), static_cast<int64_t>(bytes.size()));
        std::vector<char> out(static_cast<size_t>(codec->OutputSize()));
        EXPECT_LE(codec->WriteOutput(out.data(), codec->OutputSize()), codec->OutputSize());
    }
    auto field = CreateFieldCodec("Subject");
    field->SetInput(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::vector<char> out(static_cast<size_t>(field->OutputSize()));
    EXPECT_LE(field->WriteOutput(out.data(), field->OutputSize()), field->OutputSize());
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CrasherRows, testing::ValuesIn(ListCrasherRows()),
                         [](const testing::TestParamInfo<CrasherRow>& row) {
                             return row.param.name;
                         });

}  // namespace
