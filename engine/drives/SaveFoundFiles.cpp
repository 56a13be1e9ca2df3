#include "engine/drives/SaveFoundFiles.h"

#include <cerrno>
#include <cstdio>

#include "engine/drives/RecoveredFileCopy.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/FileIo.h"
#include "engine/platform/OutputFiles.h"
#include "engine/platform/VolumeIdentity.h"

namespace {

std::string FileName(int number) {
    return "File#" + std::to_string(number) + ".dbx";
}

FoundFilesSaveResult FailAll(const std::vector<FoundFileToSave>& files,
                             const std::string& outputFolder, std::string error,
                             const FoundFileSaved& onFile) {
    for (const FoundFileToSave& found : files) {
        if (onFile) {
            onFile(FoundFilePath(outputFolder, found.number), false, error);
        }
    }
    FoundFilesSaveResult result;
    result.error = std::move(error);
    result.allSaved = files.empty();
    return result;
}

FoundFilesSaveResult SaveAll(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                             const std::string& outputFolder, MessageFileWriter& writer,
                             const FoundFileSaved& onFile) {
    std::string error;
    const std::string made = MakeNewFolderUnder(outputFolder, error);
    OutputFolder folder;
    if (made.empty() || !folder.Open(made)) {
        if (!made.empty()) {
            error = "cannot open the output folder " + made + ": " + OutputErrorText(errno);
        }
        return FailAll(files, outputFolder, error, onFile);
    }
    FoundFilesSaveResult result;
    result.folder = made;
    result.allSaved = true;
    for (const FoundFileToSave& found : files) {
        const RecoveredFileCopy copy = CopyToNewFile(drive, found.file.offset, found.file.length,
                                                     folder, FileName(found.number), writer);
        const bool ok = copy.end == RecoveredFileCopy::End::Whole && copy.unreadable.empty();
        result.allSaved = result.allSaved && ok;
        if (onFile) {
            onFile(made + '/' + copy.name, ok, DescribeCopy(copy));
        }
    }
    return result;
}

}  // namespace

std::vector<FoundFileToSave> TickedFoundFiles(std::span<const FoundFile> hits) {
    std::vector<FoundFileToSave> ticked;
    for (size_t index = 0; index < hits.size(); ++index) {
        if (hits[index].selected != 0) {
            ticked.push_back({static_cast<int>(index + 1), hits[index]});
        }
    }
    return ticked;
}

std::string BuildFoundFilesFolder(const std::string& destination, const SaveClock& clock) {
    const ClockTime time = clock();
    char name[96];
    std::snprintf(name, sizeof name, "Brivane_Recovered_DBX_Files_%d_%d_%d", time.hour, time.minute,
                  time.second);
    std::string folder = destination;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + name;
}

std::string FoundFilePath(const std::string& folder, int number) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + FileName(number);
}

std::string ParentFolder(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

std::string MakeNewFolderUnder(const std::string& path, std::string& error) {
    for (unsigned n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? path : path + '_' + std::to_string(n);
        if (MakeFolder(candidate, FolderAccess::OwnerOnly)) {
            return candidate;
        }
        if (errno != EEXIST) {
            error = "cannot create the output folder " + candidate + ": " + OutputErrorText(errno);
            return {};
        }
    }
    error = "cannot create the output folder " + path + ": every free name is taken";
    return {};
}

FoundFilesSaveResult SaveFoundFiles(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                                    const std::string& outputFolder, MessageFileWriter& writer,
                                    const FoundFileSaved& onFile) {
    return SaveAll(drive, files, outputFolder, writer, onFile);
}

FoundFilesSaveResult SaveFoundFiles(const std::string& driveName,
                                    const std::vector<FoundFileToSave>& files,
                                    const std::string& outputFolder, const FoundFileSaved& onFile) {
    // Raw: read-only, as the scan opened it.
    FileHandle drive = OpenFile(driveName, OpenKind::Raw);
    if (!drive.IsOpen()) {
        return FailAll(files, outputFolder, OpenFailureText(driveName, errno), onFile);
    }
    // Fails closed: a destination whose volume cannot be told from the drive's is not written.
    if (FolderIsOnSource(drive, ParentFolder(outputFolder)) != SameFile::No) {
        return FailAll(files, outputFolder,
                       "the destination " + ParentFolder(outputFolder) +
                           " lies on the scanned drive " + driveName +
                           " (or its volume cannot be told apart); saving there could overwrite "
                           "what is being recovered: choose a folder on another drive",
                       onFile);
    }
    CFileReader reader(drive);
    DiskMessageFileWriter writer;
    return SaveAll(reader, files, outputFolder, writer, onFile);
}

bool SaveFoundFiles(const std::string& driveName, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, const FoundFileSavedShort& onFile) {
    return SaveFoundFiles(driveName, files, outputFolder,
                          [&onFile](const std::string& path, bool ok, const std::string&) {
                              if (onFile) {
                                  onFile(path, ok);
                              }
                          })
        .allSaved;
}
