#pragma once

#include <string>

#include "engine/platform/FileIo.h"

// Whether writing below folder could change the device or image file that source has open:
// the folder lies on that block device or on one of its partitions, or on a file system mounted
// from that image file (through a loop device, a partition of one included). SameFile::Unknown
// when an identity cannot be read; a writer must then take it for Yes.
[[nodiscard]] SameFile FolderIsOnSource(const FileHandle& source, const std::string& folder);
