#include "engine/drives/SaveFoundFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/base/AlignedBuffer.h"
#include "engine/drives/ReadFully.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"
#include "engine/platform/OutputFiles.h"

namespace {

// Found files are copied through one buffer of this size.
constexpr size_t kCopyBlockSize = size_t{1} << 20;

// The found files may hold private mail: the new folder is the owner's alone.
bool CreateFolder(const std::string& folder) {
    std::error_code error;
    // The path is UTF-8; a narrow std::filesystem path would be read in the ANSI code page on
    // Windows.
    const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    std::filesystem::create_directories(path.parent_path(), error);
    (void)MakeFolder(folder, FolderAccess::OwnerOnly);  // an existing folder is fine
    return KindOfPath(folder) == EntryKind::Folder;
}

bool SaveAll(ByteReader& drive, const std::vector<FoundFileToSave>& files,
             const std::string& outputFolder, MessageFileWriter& writer,
             const FoundFileSaved& onFile, const std::function<bool(const std::string&)>& isDrive) {
    const bool folder = CreateFolder(outputFolder);
    bool all = true;
    for (const FoundFileToSave& found : files) {
        const std::string path = FoundFilePath(outputFolder, found.number);
        // Creating a file truncates it: a path that is the scanned drive itself is never opened.
        const bool ok =
            folder && !(isDrive && isDrive(path)) && CopyFoundFile(drive, found.file, path, writer);
        all = all && ok;
        if (onFile) {
            onFile(path, ok);
        }
    }
    return all;
}

}  // namespace

std::vector<FoundFileToSave> TickedFoundFiles(CFoundFileList& found) {
    std::vector<FoundFileToSave> ticked;
    for (size_t index = 0; index < found.Count(); ++index) {
        const FoundFile* record = found.At(index);
        if (record != nullptr && record->selected != 0) {
            ticked.push_back({static_cast<int>(index + 1), *record});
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
    return path + "File#" + std::to_string(number) + ".dbx";
}

bool CopyFoundFile(ByteReader& drive, const FoundFile& file, const std::string& path,
                   MessageFileWriter& writer) {
    if (!writer.Create(path)) {
        return false;
    }
    CAlignedBuffer buffer(kCopyBlockSize);
    bool ok = buffer.IsValid();
    uint64_t done = 0;
    while (ok && done < file.length) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, file.length - done));
        const int64_t got = ReadFully(drive, file.offset + done, {buffer.data(), want});
        // A failed read, or a drive that ends inside the file, leaves the copy incomplete.
        if (got != static_cast<int64_t>(want) || !writer.Write(buffer.data(), want)) {
            ok = false;
            break;
        }
        done += want;
    }
    const bool closed = writer.Close();
    return ok && closed;
}

bool SaveFoundFiles(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, MessageFileWriter& writer,
                    const FoundFileSaved& onFile) {
    return SaveAll(drive, files, outputFolder, writer, onFile, {});
}

bool SaveFoundFiles(const std::string& driveName, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, const FoundFileSaved& onFile) {
    // Raw: read-only, as the scan opened it.
    FileHandle drive = OpenFile(driveName, OpenKind::Raw);
    if (!drive.IsOpen()) {
        for (const FoundFileToSave& found : files) {
            if (onFile) {
                onFile(FoundFilePath(outputFolder, found.number), false);
            }
        }
        return files.empty();
    }
    // Fails closed: a target whose identity cannot be told from the drive's is never written.
    const auto isDrive = [&drive](const std::string& path) {
        return CompareFiles(drive, path) != SameFile::No;
    };
    CFileReader reader(drive);
    DiskMessageFileWriter writer;
    return SaveAll(reader, files, outputFolder, writer, onFile, isDrive);
}
