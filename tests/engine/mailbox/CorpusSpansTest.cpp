#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/mailbox/MailboxSplitter.h"
#include "tests/support/TestSupport.h"

namespace {

struct CorpusFile {
    std::string name;
    std::vector<MessageSpan> spans;
};

// Reads a folder's expected-spans.tsv: one row per span, or one "-" row for a file without any.
std::vector<CorpusFile> LoadExpectedSpans(const std::filesystem::path& root) {
    std::vector<CorpusFile> files;
    std::ifstream in(root / "expected-spans.tsv");
    std::string line;
    std::map<std::string, size_t> index;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream row(line);
        std::string name, size, sha, span, offset, length;
        row >> name >> size >> sha >> span >> offset >> length;
        auto [it, added] = index.emplace(name, files.size());
        if (added) {
            files.push_back({name, {}});
        }
        if (span != "-") {
            files[it->second].spans.push_back({std::stoull(offset), std::stoull(length)});
        }
    }
    return files;
}

// The committed fixtures always; the shared corpus (over 40 real files) when it is present.
class CorpusSpans : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusSpans, EveryFileSplitsAsListed) {
    const std::filesystem::path& root = GetParam();
    const std::vector<CorpusFile> files = LoadExpectedSpans(root);
    const bool fixtures = root == std::filesystem::path(MAILVANE_TEST_DATA_DIR);
    ASSERT_GT(files.size(), fixtures ? 10u : 40u) << root;
    for (const CorpusFile& f : files) {
        const std::string path = (root / f.name).string();
        FileHandle file = MailboxSplitter::OpenMailboxFile(path);
        ASSERT_TRUE(file.IsOpen()) << path;
        MailboxSplitter splitter(nullptr);
        splitter.SplitMailbox(file);
        // The lists give the "From -" spans; text before the first one is a message of its own.
        std::vector<MessageSpan> expected = f.spans;
        const std::string bytes = testing_support::ReadFile(path);
        const size_t first = expected.empty() ? bytes.size() : expected.front().offset;
        const size_t text =
            bytes.find_first_not_of(" \t\r\n", bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        if (text < first) {
            expected.insert(expected.begin(), MessageSpan{0, first});
        }
        // The lists predate envelope lines: every listed start must be found, and any further
        // start must be an envelope line that cuts a listed span in two.
        std::vector<MessageSpan> found;
        for (const MessageSpan& span : splitter.Spans()) {
            const bool listed =
                std::any_of(expected.begin(), expected.end(),
                            [&](const MessageSpan& e) { return e.offset == span.offset; });
            if (listed || bytes.compare(span.offset, 5, "From ") != 0 ||
                bytes[span.offset + 5] == '-') {
                found.push_back(span);
            } else {
                ASSERT_FALSE(found.empty()) << f.name;
                found.back().length += span.length;
            }
        }
        EXPECT_EQ(found, expected) << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, CorpusSpans, testing::ValuesIn(testing_support::MailDataRoots()),
                         testing_support::MailDataRootName);

}  // namespace
