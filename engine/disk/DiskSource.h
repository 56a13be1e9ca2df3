#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// A disk or disk image opened read-only for recovery: its partitions, the file systems on
// them, the Thunderbird files they name (deleted ones included), the bytes no file uses, and
// the content of each found file. Implemented over The Sleuth Kit where the build has it
// (raw and split raw images, E01, VHD, VMDK, block devices); without it OpenDiskSource says so.
//
// Thread: one thread at a time per source. Nothing here writes to the source or mounts it.

// One entry of the partition table (including the table itself and unallocated gaps, as the
// table describes them).
struct DiskPartition {
    int slot = 0;  // the table's own numbering
    uint64_t offset = 0;
    uint64_t length = 0;
    std::string description;
    bool holdsData = false;  // a partition proper, not a table or a gap
};

struct DiskFileSystem {
    int index = 0;       // position in FileSystems()
    int partition = -1;  // the DiskPartition slot it lies in; -1 when the image has no table
    std::string label;   // "Partition 2", or "Volume" when there is no partition table
    std::string type;    // "fat16", "ntfs", "ext4", ...
    uint64_t offset = 0;
    uint64_t length = 0;
    uint32_t blockSize = 0;
};

enum class FoundKind {
    Mailbox,   // a mail folder file
    Index,     // a .msf summary file
    Settings,  // profiles.ini, installs.ini, prefs.js: the marks of a profile
};

// What the file system still says about a found file's content.
enum class ContentState {
    Live,         // not deleted: the content is whole
    Intact,       // deleted, but every block it names is still free: likely whole
    Overwritten,  // deleted, and some of its blocks or its record now belong to another file
    Lost,         // deleted, and where its content lay is no longer known (ext4 clears it)
};

struct DiskFoundFile {
    int fileSystem = 0;
    std::string path;  // from the file system's root, "/" separated, starting with "/"
    uint64_t size = 0;
    bool deleted = false;
    ContentState content = ContentState::Live;
    FoundKind kind = FoundKind::Mailbox;
    uint64_t metaAddress = 0;
    // Where its content lies in the source (merged runs); empty when unknown or resident.
    std::vector<ByteRange> extents;
};

class DiskSource {
public:
    virtual ~DiskSource() = default;
    [[nodiscard]] virtual uint64_t Size() const = 0;
    // The whole source as one run of bytes (a split or E01 image joined and decoded).
    [[nodiscard]] virtual ByteReader& Bytes() = 0;
    // Whether reading Bytes() costs work of its own beyond the copy (decompressing an E01, say),
    // which is then worth doing ahead on another thread while the carver scans.
    [[nodiscard]] virtual bool CostlyReads() const { return false; }
    [[nodiscard]] virtual const std::vector<DiskPartition>& Partitions() const = 0;
    [[nodiscard]] virtual const std::vector<DiskFileSystem>& FileSystems() const = 0;
    // Walks every file system, deleted entries included, reporting the Thunderbird files; stop
    // is polled between entries. False when stopped.
    virtual bool WalkFiles(const std::function<void(const DiskFoundFile&)>& onFile,
                           const std::function<bool()>& stop) = 0;
    // The byte ranges no live file uses: the free blocks of each file system and everything
    // outside the file systems (the whole source when none was found), ascending and merged.
    [[nodiscard]] virtual std::vector<ByteRange> UnusedRanges(
        const std::function<bool()>& stop) = 0;
    // The content of a found file as the file system gives it back; null when it has none
    // (Lost, or a record that now belongs to another file).
    [[nodiscard]] virtual std::unique_ptr<ByteReader> OpenFile(const DiskFoundFile& file) = 0;
};

// Opens a block device or an image file (for a split image, its first segment) read-only.
// Null with error set when it cannot be opened, holds no readable bytes, or this build reads
// no disks.
[[nodiscard]] std::unique_ptr<DiskSource> OpenDiskSource(const std::string& name,
                                                         std::string& error);
// Whether this build can read disks and disk images at all.
[[nodiscard]] bool DiskSupportAvailable();
