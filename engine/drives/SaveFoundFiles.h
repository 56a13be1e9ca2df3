#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/drives/CFoundFileList.h"
#include "engine/drives/FoundFile.h"
#include "engine/mailbox/RecoveredRoot.h"

class MessageFileWriter;

// Writing the ticked hits of a drive scan out as files of their own. The scanned device is
// opened read-only and only read; everything written goes below the chosen destination.

// A hit to save and the number the found-files page lists it under ("File#<number>").
struct FoundFileToSave {
    int number = 0;
    FoundFile file;
};

// The ticked hits of a scan's list, in found order, numbered as the found-files page lists
// them. Read on the GUI thread while no scan runs.
[[nodiscard]] std::vector<FoundFileToSave> TickedFoundFiles(CFoundFileList& found);

// destination + "/Brivane_Recovered_DBX_Files_" + hour_minute_second, joined with exactly one
// separator: the new folder a save of found files writes into.
[[nodiscard]] std::string BuildFoundFilesFolder(const std::string& destination,
                                                const SaveClock& clock = LocalClockTime);

// "File#<number>.dbx" below folder.
[[nodiscard]] std::string FoundFilePath(const std::string& folder, int number);

// Copies file.length bytes from file.offset of drive into a new file at path. False when a
// read fails or the drive ends before the length is reached, or when the file cannot be
// created, written or closed; the bytes written up to then stay in the file.
[[nodiscard]] bool CopyFoundFile(ByteReader& drive, const FoundFile& file, const std::string& path,
                                 MessageFileWriter& writer);

// Reports one saved file: its path and whether every byte arrived.
using FoundFileSaved = std::function<void(const std::string& path, bool ok)>;

// Creates outputFolder and saves each file there as FoundFilePath(outputFolder, number), in
// order, reporting each through onFile. driveName is the device or image file the scan read.
// When it cannot be opened, or outputFolder cannot be created, every file fails. True when
// every file was saved.
bool SaveFoundFiles(const std::string& driveName, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, const FoundFileSaved& onFile);
// The same over an open drive and a writer of the caller's (tests inject failing ones).
bool SaveFoundFiles(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                    const std::string& outputFolder, MessageFileWriter& writer,
                    const FoundFileSaved& onFile);
