#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Sinks.h"
#include "engine/disk/DiskRecovery.h"

// Lays out what RecoverFromDisk found as a mail folder tree in a private work folder, so that
// the folder tree, the message list, the preview and the save read it like any profile: the
// list and the preview read mailbox files, and a disk image is no file of mailboxes.
//
//   <work>/<source name>/<file system>/<path>   each found mailbox (and its .msf index), its
//                                               name marked when deleted: "Inbox (deleted,
//                                               likely whole)", "Inbox (deleted, may be partly
//                                               overwritten)"
//   <work>/<source name>/Carved/<group>/cur/    the carved messages, one file each in the order
//                                               found, a folder per file they most likely came
//                                               from ("Not in a known file" for the rest)
//
// Every file is copied through the save's output layer (exclusive creates without following
// links, ".part" until whole, unreadable sectors zero-filled). The source is only read. A work
// folder on the scanned device, or on a file system mounted from the scanned image, is refused
// before anything is written: the copies would land in the free space being recovered.
//
// Thread: the worker that ran RecoverFromDisk, with the same source.

struct DiskWorkFolderRequest {
    std::string sourceName;  // the device or image file the source was opened from
    std::string folder;      // an existing, empty folder private to the user
};

struct DiskWorkFolderResult {
    // The work folder, once <source name>/ is made in it: the folder the tree loads, so that
    // a save's output keeps "<file system>/..." and "Carved/..." (a save drops the first
    // component). Empty on error; set when stopped (what was copied so far is there).
    std::string root;
    std::string error;                 // why nothing was laid out, in words
    uint64_t mailboxes = 0;            // found mailbox files copied
    uint64_t deletedMailboxes = 0;     // of those, deleted ones
    uint64_t unreadableMailboxes = 0;  // found by name, but with no content to read
    uint64_t carvedMessages = 0;
    uint64_t failed = 0;  // copies that did not come out whole
    bool stopped = false;
};

// The name a found mailbox gets in the work folder: its own, marked when it is deleted.
[[nodiscard]] std::string WorkFolderMailboxName(const std::string& name, const DiskFoundFile& file);

[[nodiscard]] DiskWorkFolderResult WriteDiskWorkFolder(DiskSource& source,
                                                       const DiskRecoveryResult& found,
                                                       const DiskWorkFolderRequest& request,
                                                       ProgressSink* progress);
