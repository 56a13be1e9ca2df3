#pragma once

#include <cstddef>
#include <string>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/platform/OutputFiles.h"

class MessageFileWriter;

// What the .eml and the mbox export share about reading their source and naming their files.

// True when source no longer holds span as its split found it: it ends before the span's last
// byte, or, when the span began with a separator line (startsWithSeparator), "From " is no
// longer there. A read that fails says nothing about a change: the copy meets it and names it.
[[nodiscard]] bool SourceChangedAt(ByteReader& source, const MessageSpan& span,
                                   bool startsWithSeparator);

// Whether the message at span is one Thunderbird marks deleted, for the save's totals.
[[nodiscard]] bool IsDeletedMessage(ByteReader& source, const MessageSpan& span);

// How a written file was given its final name.
enum class FileNaming {
    Named,     // flushed, renamed, and the final name is the file written
    KeptPart,  // the flush or the rename failed: the file keeps its ".part" name (error says why)
    Replaced,  // the ".part" name held another file or a link by the time it was renamed: the
               // final name was given back, and what was written is not in the output
};

// Makes the file the writer has open (created as partName in folder, every byte written)
// permanent: flushes it, notes its identity, closes it, renames it to name without replacing
// anything, and checks that name is the file written (same device and inode). error receives the
// system's error of a failed step.
[[nodiscard]] FileNaming NameWrittenFile(MessageFileWriter& writer, const OutputFolder& folder,
                                         const std::string& partName, const std::string& name,
                                         int& error);

// The reason given for a file whose ".part" name was taken over while it was written.
[[nodiscard]] std::string ReplacedPartText(const std::string& folder, const std::string& partName);
