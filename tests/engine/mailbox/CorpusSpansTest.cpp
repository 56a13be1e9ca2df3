#include <gtest/gtest.h>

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

// Reads expected-spans.tsv: one row per span, or one "-" row for a file without any.
std::vector<CorpusFile> LoadExpectedSpans() {
    std::vector<CorpusFile> files;
    std::ifstream in(testing_support::CorpusPath("expected-spans.tsv"));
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

TEST(CorpusSpans, EveryCorpusFileSplitsAsListed) {
    if (!testing_support::HasCorpus()) {
        GTEST_SKIP() << "the shared corpus is not beside this checkout";
    }
    const std::vector<CorpusFile> files = LoadExpectedSpans();
    ASSERT_GT(files.size(), 40u);
    for (const CorpusFile& f : files) {
        const std::string path = testing_support::CorpusPath(f.name).string();
        CDriveHandle file(MailboxSplitter::OpenMailboxFile(path));
        ASSERT_TRUE(file.IsValid()) << path;
        MailboxSplitter splitter(nullptr);
        splitter.SplitMailbox(file.Get());
        EXPECT_EQ(splitter.Spans(), f.spans) << f.name;
    }
}

}  // namespace
