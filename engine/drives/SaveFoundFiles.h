#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/drives/FoundFile.h"
#include "engine/mailbox/RecoveredRoot.h"

class MessageFileWriter;

// Writing the ticked hits of a drive scan out as files of their own, on the output layer of
// the mail save: a new folder (a taken name gets "_2", "_3", ...; an existing folder or a link
// planted there is never written through), files created exclusively inside it without
// following links, each written as "File#n.dbx.part" and renamed when whole, unreadable sectors
// read again one by one and saved as zeros with their ranges named. The scanned device is
// opened read-only and only read; a destination on it is refused before anything is made.

// A hit to save and the number the found-files page lists it under ("File#<number>").
struct FoundFileToSave {
    int number = 0;
    FoundFile file;
};

// The ticked hits among a scan's hits (in found order), numbered as the found-files page lists
// them: the n-th hit is "File#n".
[[nodiscard]] std::vector<FoundFileToSave> TickedFoundFiles(std::span<const FoundFile> hits);

// destination + "/Brivane_Recovered_DBX_Files_" + hour_minute_second, joined with exactly one
// separator: the name of the new folder a save of found files writes into.
[[nodiscard]] std::string BuildFoundFilesFolder(const std::string& destination,
                                                const SaveClock& clock = LocalClockTime);

// "File#<number>.dbx" below folder.
[[nodiscard]] std::string FoundFilePath(const std::string& folder, int number);

// Reports one file: the path written (the final name, or the ".part" name it was kept under),
// whether every byte arrived, and otherwise why, in words.
using FoundFileSaved =
    std::function<void(const std::string& path, bool ok, const std::string& reason)>;

struct FoundFilesSaveResult {
    std::string folder;  // the folder made and written into; empty when none was made
    std::string error;   // why nothing could be saved (the drive, the destination), in words
    bool allSaved = false;
};

// Makes outputFolder new (or the first free outputFolder_2, ...) and saves each file there as
// "File#<number>.dbx", in order, reporting each through onFile. driveName is the device or image
// file the scan read.
[[nodiscard]] FoundFilesSaveResult SaveFoundFiles(const std::string& driveName,
                                                  const std::vector<FoundFileToSave>& files,
                                                  const std::string& outputFolder,
                                                  const FoundFileSaved& onFile);
// The same over an open drive and a writer of the caller's (tests inject failing ones); no
// check of the destination against the drive.
[[nodiscard]] FoundFilesSaveResult SaveFoundFiles(ByteReader& drive,
                                                  const std::vector<FoundFileToSave>& files,
                                                  const std::string& outputFolder,
                                                  MessageFileWriter& writer,
                                                  const FoundFileSaved& onFile);

// The same, reporting only the path and whether it was saved (the found-files page's log).
using FoundFileSavedShort = std::function<void(const std::string& path, bool ok)>;
bool SaveFoundFiles(const std::string& driveName, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, const FoundFileSavedShort& onFile);

// The parent folder of path ("." for a bare name).
[[nodiscard]] std::string ParentFolder(const std::string& path);
// Makes the new folder path, or the first free path_2, path_3, ... (owner only); the path made,
// or empty with the reason in error.
[[nodiscard]] std::string MakeNewFolderUnder(const std::string& path, std::string& error);
