/*
 * Copies what a disk scan found into a private work folder as a mail tree. A top folder named
 * after the source is made first. Each found mailbox and .msf index is then copied under its file
 * system's folders. Last, carved messages are copied as numbered files, grouped by their likely
 * source file. An index takes its mailbox's shown name, so both carry the same deleted mark. Each
 * found file and each carved message advances progress once, and a stop request returns the counts
 * reached so far.
 */
#include "engine/disk/DiskWorkFolder.h"

#include <cerrno>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/disk/DiskExport.h"
#include "engine/disk/FoundPath.h"
#include "engine/drives/RecoveredFileCopy.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/OutputFiles.h"

namespace {

// The suffix stripped from an index's name to find its mailbox, then added back after the
// mailbox's name is chosen.
constexpr std::string_view kIndex = ".msf";

// Splits on either slash kind: "a/b\\c" gives "c", and a path with neither comes back whole.
std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The found file's place in the work tree: its file system's label, then its folders.
std::vector<std::string> FolderParts(const DiskSource& source, const DiskFoundFile& file) {
    // The last component is the file's own name and is dropped, so only its folders remain; an
    // empty list places the file directly in the top folder.
    std::vector<std::string> parts = SafePathComponents(FoundFileName(source, file));
    if (!parts.empty()) {
        parts.pop_back();
    }
    return parts;
}

// One carved group: the file its messages most likely came from, and their indexes.
struct CarvedGroup {
    std::string name;
    std::vector<size_t> messages;
};

// bySource maps each likelySource to its group's index, so groups keep the order in which their
// first message was found; an empty likelySource becomes one "Not in a known file" group.
std::vector<CarvedGroup> GroupCarved(const DiskRecoveryResult& found) {
    std::vector<CarvedGroup> groups;
    std::map<std::string, size_t> bySource;
    for (size_t i = 0; i < found.carved.size(); ++i) {
        const std::string& source = found.carved[i].likelySource;
        auto [at, added] = bySource.try_emplace(source, groups.size());
        if (added) {
            groups.push_back({source.empty() ? "Not in a known file" : LastComponent(source), {}});
        }
        groups[at->second].messages.push_back(i);
    }
    // Two files of the same name ("Inbox" of two profiles) keep apart.
    std::set<std::string> taken;
    // For example, ".../a/Inbox" and ".../b/Inbox" both give "Inbox": the first keeps it, and the
    // second tries "Inbox", then takes "Inbox (2)".
    for (CarvedGroup& group : groups) {
        const std::string base = SafePathComponent(group.name);
        group.name = base;
        for (int n = 2; !taken.insert(group.name).second; ++n) {
            group.name = base + " (" + std::to_string(n) + ")";
        }
    }
    return groups;
}

// For example, 7 gives "000007.eml"; numbers of six digits or more get no padding.
std::string NumberedName(uint64_t number) {
    std::string digits = std::to_string(number);
    // Padded so that name order is the order found.
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + ".eml";
}

}  // namespace

// A deleted file still marked Live gets the same mark as Intact; Lost falls out of the switch to
// the "content lost" mark.
std::string WorkFolderMailboxName(const std::string& name, const DiskFoundFile& file) {
    if (!file.deleted) {
        return name;
    }
    switch (file.content) {
        case ContentState::Live:
        case ContentState::Intact:
            return name + " (deleted, likely whole)";
        case ContentState::Overwritten:
            return name + " (deleted, may be partly overwritten)";
        case ContentState::Lost:
            break;
    }
    return name + " (deleted, content lost)";
}

DiskWorkFolderResult WriteDiskWorkFolder(DiskSource& source, const DiskRecoveryResult& found,
                                         const DiskWorkFolderRequest& request,
                                         ProgressSink* progress) {
    DiskWorkFolderResult result;
    // Copies on the scanned disk could land in the free space being recovered.
    result.error = FolderOnSourceProblem(request.sourceName, request.folder,
                                         "the private work folder for the list");
    // An empty error means the work folder is accepted as not lying on the scanned source.
    if (!result.error.empty()) {
        return result;
    }
    OutputFolder work;
    if (!work.Open(request.folder)) {
        result.error =
            "cannot open the work folder " + request.folder + ": " + OutputErrorText(errno);
        return result;
    }
    OutputFolder top;
    // For example, "/dev/sdb" gives "sdb"; separators and control bytes in it become "_".
    const std::string topName = SafePathComponent(LastComponent(request.sourceName));
    if (!top.MakeNew(work, topName, FolderAccess::OwnerOnly)) {
        result.error =
            "cannot create " + request.folder + "/" + topName + ": " + OutputErrorText(errno);
        return result;
    }
    // Set now: a stopped copy still shows what it copied.
    result.root = request.folder;

    // An index goes beside its mailbox under the mailbox's shown name, so that the tree pairs
    // them as it pairs a profile's.
    std::map<std::pair<int, std::string>, const DiskFoundFile*> mailboxByPath;
    // Keyed by file system as well as path, because two file systems can hold the same path.
    for (const DiskFoundFile& file : found.files) {
        if (file.kind == FoundKind::Mailbox) {
            mailboxByPath[{file.fileSystem, file.path}] = &file;
        }
    }
    DiskMessageFileWriter writer;
    const uint64_t total = found.files.size() + found.carved.size();
    uint64_t done = 0;
    // Percent is done * 100 / total, with total taken as 1 when zero. For example, 3 files and 7
    // carved messages give 50 after 5 steps. Returns false once a stop is requested.
    const auto step = [&] {
        ++done;
        if (progress != nullptr) {
            progress->OnProgress(static_cast<int>(done * 100 / (total == 0 ? 1 : total)));
        }
        return progress == nullptr || !progress->StopRequested();
    };

    for (const DiskFoundFile& file : found.files) {
        // Profile marks are counted for progress but not copied.
        if (file.kind == FoundKind::Settings) {
            if (!step()) {
                result.stopped = true;
                return result;
            }
            continue;
        }
        std::string leaf = LastComponent(file.path);
        const DiskFoundFile* marks = &file;
        // The size check keeps a file named just ".msf" from becoming empty. For example,
        // "/Mail/Inbox.msf" gives leaf "Inbox" and looks up "/Mail/Inbox". With no match, the
        // index is named from its own deleted state.
        if (file.kind == FoundKind::Index && leaf.size() > kIndex.size() &&
            leaf.ends_with(kIndex)) {
            leaf.resize(leaf.size() - kIndex.size());
            const auto mailbox = mailboxByPath.find(
                {file.fileSystem, file.path.substr(0, file.path.size() - kIndex.size())});
            if (mailbox != mailboxByPath.end()) {
                marks = mailbox->second;
            }
        }
        std::unique_ptr<ByteReader> content = source.OpenFile(file);
        if (content == nullptr) {
            // Only mailboxes count as unreadable; an index with no content is passed over, and the
            // step still runs.
            if (file.kind == FoundKind::Mailbox) {
                ++result.unreadableMailboxes;
            }
        } else {
            // For example, "Inbox (deleted, likely whole)" becomes "Inbox (deleted, likely
            // whole).msf" for its index.
            std::string name = SafePathComponent(WorkFolderMailboxName(leaf, *marks));
            if (file.kind == FoundKind::Index) {
                name += kIndex;
            }
            OutputFolder folder;
            std::string reason;
            if (!OpenOutputPath(top, FolderParts(source, file), folder, reason)) {
                ++result.failed;
            } else {
                const RecoveredFileCopy copy =
                    CopyToNewFile(*content, 0, file.size, folder, name, writer);
                if (copy.end != RecoveredFileCopy::End::Whole) {
                    ++result.failed;
                }
                // A mailbox counts as copied even when its copy did not come out whole; it is then
                // counted in failed as well.
                if (file.kind == FoundKind::Mailbox) {
                    ++result.mailboxes;
                    result.deletedMailboxes += file.deleted ? 1 : 0;
                }
            }
        }
        if (!step()) {
            result.stopped = true;
            return result;
        }
    }

    for (const CarvedGroup& group : GroupCarved(found)) {
        OutputFolder messages;
        std::string reason;
        if (!OpenOutputPath(top, {"Carved", group.name, "cur"}, messages, reason)) {
            // Every message of a group whose folder cannot be made counts as failed, and none of
            // them advances progress.
            result.failed += group.messages.size();
            continue;
        }
        // Numbering restarts for each group, so each group's files begin at 000001.eml.
        uint64_t number = 0;
        for (const size_t at : group.messages) {
            const DiskCarvedMessage& message = found.carved[at];
            // Carved messages are read straight from the whole source, at the offset and length
            // where they were found.
            const RecoveredFileCopy copy =
                CopyToNewFile(source.Bytes(), message.offset, message.length, messages,
                              NumberedName(++number), writer);
            if (copy.end == RecoveredFileCopy::End::Whole) {
                ++result.carvedMessages;
            } else {
                ++result.failed;
            }
            if (!step()) {
                result.stopped = true;
                return result;
            }
        }
    }
    return result;
}
