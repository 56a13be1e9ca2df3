#include "engine/disk/DiskExport.h"

#include <cerrno>
#include <vector>

#include "engine/disk/FoundPath.h"
#include "engine/drives/RecoveredFileCopy.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/FileIo.h"
#include "engine/platform/OutputFiles.h"
#include "engine/platform/VolumeIdentity.h"

namespace {

std::string OutcomeReason(const RecoveredFileCopy& copy, const std::string& extra) {
    std::string reason = DescribeCopy(copy);
    if (!extra.empty()) {
        reason = extra + (reason.empty() ? "" : "; " + reason);
    }
    return reason;
}

}  // namespace

std::string FolderOnSourceProblem(const std::string& sourceName, const std::string& folder,
                                  const std::string& what) {
    FileHandle scanned = OpenFile(sourceName, OpenKind::Raw);
    const SameFile onSource =
        scanned.IsOpen() ? FolderIsOnSource(scanned, folder) : SameFile::Unknown;
    if (onSource == SameFile::No) {
        return {};
    }
    return what + " " + folder + " lies on " + sourceName +
           (onSource == SameFile::Yes ? ", the disk being recovered"
                                      : " or cannot be told apart from it") +
           "; writing there could overwrite what is being recovered";
}

DiskExportResult ExportDiskFindings(DiskSource& source, const DiskRecoveryResult& found,
                                    const DiskExportRequest& request,
                                    const std::function<void(const DiskExportItem&)>& onItem,
                                    ProgressSink* progress) {
    DiskExportResult result;
    // The check runs on the destination before anything is made; it fails closed.
    result.error =
        FolderOnSourceProblem(request.sourceName, request.destination, "the destination");
    if (!result.error.empty()) {
        result.error += ": choose a folder on another disk";
        return result;
    }
    const NewRecoveredRoot made = CreateRecoveredRoot(request.destination, request.clock);
    OutputFolder root;
    if (made.path.empty()) {
        result.error = made.error;
        return result;
    }
    if (!root.Open(made.path)) {
        result.error = "cannot open the output folder " + made.path + ": " + OutputErrorText(errno);
        return result;
    }
    result.root = made.path;
    DiskMessageFileWriter writer;
    const uint64_t total = found.files.size() + found.carved.size();
    uint64_t done = 0;
    const auto report = [&](DiskExportItem item) {
        item.ok ? ++result.saved : ++result.failed;
        if (onItem) {
            onItem(item);
        }
        ++done;
        if (progress != nullptr) {
            progress->OnProgress(static_cast<int>(done * 100 / (total == 0 ? 1 : total)));
        }
    };

    for (const DiskFoundFile& file : found.files) {
        if (progress != nullptr && progress->StopRequested()) {
            result.error = "stopped";
            return result;
        }
        DiskExportItem item;
        item.item = FoundFileName(source, file);
        std::unique_ptr<ByteReader> content = source.OpenFile(file);
        if (content == nullptr) {
            item.reason = file.content == ContentState::Lost
                              ? "deleted, and its content is lost: the file system no longer "
                                "records where it lay (its messages, if still on the disk, are "
                                "under Carved)"
                              : "deleted, and its record now belongs to another file: nothing to "
                                "read by name (its messages, if still on the disk, are under "
                                "Carved)";
            report(item);
            continue;
        }
        std::vector<std::string> parts = SafePathComponents(item.item);
        parts.insert(parts.begin(), "Files");
        const std::string leaf = parts.back();
        parts.pop_back();
        OutputFolder folder;
        if (!OpenOutputPath(root, parts, folder, item.reason)) {
            report(item);
            continue;
        }
        const RecoveredFileCopy copy = CopyToNewFile(*content, 0, file.size, folder, leaf, writer);
        item.written = folder.Path() + "/" + copy.name;
        item.ok = copy.end == RecoveredFileCopy::End::Whole && copy.unreadable.empty() &&
                  file.content != ContentState::Overwritten;
        item.reason = OutcomeReason(copy, file.content == ContentState::Overwritten
                                              ? "deleted, and parts may be overwritten"
                                              : "");
        report(item);
    }

    if (!found.carved.empty()) {
        OutputFolder carved;
        std::string reason;
        if (!OpenOutputPath(root, {"Carved"}, carved, reason)) {
            for (const DiskCarvedMessage& message : found.carved) {
                report({false, {}, "carved at " + std::to_string(message.offset), reason});
            }
            return result;
        }
        uint64_t number = 0;
        for (const DiskCarvedMessage& message : found.carved) {
            if (progress != nullptr && progress->StopRequested()) {
                result.error = "stopped";
                return result;
            }
            DiskExportItem item;
            item.item = "carved at " + std::to_string(message.offset) +
                        (message.likelySource.empty() ? "" : " from " + message.likelySource);
            const RecoveredFileCopy copy =
                CopyToNewFile(source.Bytes(), message.offset, message.length, carved,
                              std::to_string(++number) + ".eml", writer);
            item.written = carved.Path() + "/" + copy.name;
            item.ok = copy.end == RecoveredFileCopy::End::Whole && copy.unreadable.empty();
            item.reason = DescribeCopy(copy);
            report(item);
        }
    }
    return result;
}
