#include "engine/mailbox/MailFolderNames.h"

#include <algorithm>
#include <array>

#include "engine/base/NaturalOrder.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows file systems ignore case, so Thunderbird's own checks on these suffixes do too.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) { return a == Lower(b); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && EndsWithIgnoringCase(a, b);
}

// The special folders in the order Thunderbird's folder pane gives them, before all others;
// lower case, as EqualsIgnoringCase wants its second name.
constexpr std::array<std::string_view, 9> kSpecialFolders = {
    "inbox", "drafts", "templates",       "sent",  "archives",
    "junk",  "trash",  "unsent messages", "outbox"};

size_t SpecialRank(std::string_view name) {
    const auto* at =
        std::find_if(kSpecialFolders.begin(), kSpecialFolders.end(),
                     [name](std::string_view s) { return EqualsIgnoringCase(name, s); });
    return static_cast<size_t>(at - kSpecialFolders.begin());
}

constexpr std::array<std::string_view, 5> kSupportSuffixes = {".msf", ".snm", ".toc", ".dat",
                                                              ".json"};
constexpr std::array<std::string_view, 2> kSupportNames = {"filterlog.html", "junklog.html"};

}  // namespace

bool IsSupportFileName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.front() == '#' || name.back() == '~') {
        return true;
    }
    // An index with something after its suffix is one still: the compactor's Inbox.msf.compacting.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    if (lower.find(".msf.") != std::string::npos) {
        return true;
    }
    return std::any_of(kSupportSuffixes.begin(), kSupportSuffixes.end(),
                       [name](std::string_view s) { return EndsWithIgnoringCase(name, s); }) ||
           std::any_of(kSupportNames.begin(), kSupportNames.end(),
                       [name](std::string_view s) { return EqualsIgnoringCase(name, s); });
}

RecoveryCandidate CandidateOfName(std::string_view name) {
    // The conflict markers first: "Inbox.sync-conflict-20240101-120000-ABCDEF.tmp" is a conflict.
    if (name.find(".sync-conflict-") != std::string_view::npos ||
        name.find(" (conflicted copy") != std::string_view::npos) {
        return RecoveryCandidate::SyncConflict;
    }
    if (name.size() >= 5 && EqualsIgnoringCase(name.substr(0, 5), "nstmp")) {
        return RecoveryCandidate::CompactionLeftover;
    }
    if (EndsWithIgnoringCase(name, ".tmp")) {
        return RecoveryCandidate::TemporaryCopy;
    }
    if (EndsWithIgnoringCase(name, ".bak")) {
        return RecoveryCandidate::BackupCopy;
    }
    return RecoveryCandidate::None;
}

RecoveryCandidate CandidateOfPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return CandidateOfName(path);
    }
    const std::string_view folder = path.substr(0, slash);
    const size_t up = folder.rfind('/');
    if (folder.substr(up == std::string_view::npos ? 0 : up + 1) == kCompactTempFolder) {
        return RecoveryCandidate::CompactionLeftover;
    }
    return CandidateOfName(path.substr(slash + 1));
}

std::string CandidateNote(RecoveryCandidate candidate) {
    switch (candidate) {
        case RecoveryCandidate::None:
            return {};
        case RecoveryCandidate::CompactionLeftover:
            return "left by an interrupted compaction";
        case RecoveryCandidate::TemporaryCopy:
            return "temporary copy";
        case RecoveryCandidate::SyncConflict:
            return "sync conflict copy";
        case RecoveryCandidate::BackupCopy:
            return "backup copy";
    }
    return {};
}

std::string_view FolderOfSubfolderDirectory(std::string_view name) {
    if (name.size() <= kSubfolderSuffix.size() || !name.ends_with(kSubfolderSuffix)) {
        return {};
    }
    return name.substr(0, name.size() - kSubfolderSuffix.size());
}

bool ComesBeforeInFolderPane(std::string_view a, std::string_view b) {
    const size_t rankA = SpecialRank(a);
    const size_t rankB = SpecialRank(b);
    if (rankA != rankB) {
        return rankA < rankB;
    }
    if (const int order = CompareNaturally(a, b, LetterCase::Ignored); order != 0) {
        return order < 0;
    }
    return a < b;  // names equal but for case or zeros still get one fixed order
}
