#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/platform/OutputFiles.h"

// Copies a run of bytes of a recovery source (a drive, an image, a file read through a file
// system) into a new file of an output folder, the way every save writes: created exclusively
// inside the folder without following a link, written as NAME.part and renamed to NAME only
// when whole. The source is read through DamagedDiskReader, as every export reads: a failed read
// is read again sector by sector, and the sectors that still fail are written as zeros (every
// readable byte keeps its offset) and named.

struct RecoveredFileCopy {
    enum class End {
        Whole,       // every byte arrived (unreadable sectors, if any, as zeros): saved as name
        Unreadable,  // not one byte could be read: kept as name.part
        Short,       // the source ended before the length: kept as name.part
        Failed,      // the file could not be created or written in full
    };
    End end = End::Failed;
    std::string name;  // the name written (name, "name (2)", ..., with ".part" when not Whole)
    std::vector<ByteRange> unreadable;
    int error = 0;     // the system's error of a failed create or write
    std::string note;  // the name that was taken, when another was chosen
};

// Copies length bytes at offset of source into a new file name of folder (the next free
// "name (2)", ... when the name is taken).
[[nodiscard]] RecoveredFileCopy CopyToNewFile(ByteReader& source, uint64_t offset, uint64_t length,
                                              const OutputFolder& folder, const std::string& name,
                                              MessageFileWriter& writer);

// The outcome in words: empty for a whole copy without damage; else why, with the unreadable
// ranges ("bytes 512-1023 could not be read and are zeros").
[[nodiscard]] std::string DescribeCopy(const RecoveredFileCopy& copy);
