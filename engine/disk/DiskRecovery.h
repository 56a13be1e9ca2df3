#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/disk/DiskSource.h"
#include "engine/disk/MailCarver.h"

// Mail back from a disk or disk image: the Thunderbird files its file systems still name
// (deleted ones included), then messages carved from the bytes no live file uses. Carved
// messages that repeat a message of a found mailbox (same Message-ID, same body) are dropped;
// the rest are grouped under the deleted file whose blocks they lie in, when there is one.
//
// Calling order: open the source with OpenDiskSource, run RecoverFromDisk once on a worker
// thread, then read the result's files (DiskSource::OpenFile) and carved messages (their spans
// of DiskSource::Bytes(), readable as one mailbox) through the same source. The sink is called
// on the worker thread; StopRequested ends the work at its next check, keeping what was found.

struct DiskRequest {
    std::string source;  // the device or image file, as OpenDiskSource takes it
    bool carve = true;   // false: the files found by name only
};

// A progress report with the reading speed and the time left, for a progress dialog.
struct DiskProgress {
    enum class Phase { ReadingFileSystems, ReadingMailboxes, Carving };
    Phase phase = Phase::ReadingFileSystems;
    int percent = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    double bytesPerSecond = 0;
    double secondsLeft = -1;  // -1 while unknown
};

class DiskRecoverySink : public ProgressSink {
public:
    virtual void OnDiskProgress(const DiskProgress& /*progress*/) {}
};

struct DiskFoundMailbox {
    size_t file = 0;        // index into DiskRecoveryResult::files
    uint64_t messages = 0;  // messages its content splits into
};

// A Thunderbird profile found on the disk: the folder holding its Mail/ or ImapMail/ folder or
// its prefs.js, with its files.
struct DiskFoundProfile {
    int fileSystem = 0;
    std::string path;           // from the file system's root, "/" separated
    bool deleted = false;       // every file of it found is deleted
    std::vector<size_t> files;  // indexes into DiskRecoveryResult::files
};

struct DiskCarvedMessage {
    uint64_t offset = 0;  // in the source
    uint64_t length = 0;
    CarveStart start = CarveStart::HeaderBlock;
    std::string messageId;
    // The deleted file whose blocks hold it ("Partition 1/Profiles/x/Mail/Local Folders/Inbox"),
    // or empty when it lies in no known file.
    std::string likelySource;
};

struct DiskRecoveryResult {
    enum class Outcome { Done, Stopped };
    Outcome outcome = Outcome::Done;
    std::vector<DiskFoundFile> files;
    std::vector<DiskFoundMailbox> mailboxes;
    std::vector<DiskFoundProfile> profiles;
    std::vector<DiskCarvedMessage> carved;
    uint64_t duplicatesDropped = 0;  // carved copies of messages already found
    uint64_t carvedBytes = 0;        // bytes the carving pass read
    std::vector<ByteRange> unreadable;
};

[[nodiscard]] DiskRecoveryResult RecoverFromDisk(DiskSource& source, const DiskRequest& request,
                                                 DiskRecoverySink& sink);

// The whole job from one request value, for a worker: opens request.source and recovers from
// it. The source stays open in the session, so the found files and carved messages can be
// read, listed and saved afterwards; null source with error set when it could not be opened.
struct DiskSession {
    std::unique_ptr<DiskSource> source;
    std::string error;
    DiskRecoveryResult result;
};
[[nodiscard]] DiskSession RunDiskRecovery(const DiskRequest& request, DiskRecoverySink& sink);

// The carved messages as spans of DiskSource::Bytes(), in the order found: a mailbox the list,
// the preview and the save read like any other.
[[nodiscard]] std::vector<MessageSpan> CarvedMessageSpans(const DiskRecoveryResult& result);

// "Partition 1/Profiles/x/Mail/Inbox": where a found file lives, for logs and groups.
[[nodiscard]] std::string FoundFileName(const DiskSource& source, const DiskFoundFile& file);
// "live", "intact", "overwritten", "lost".
[[nodiscard]] const char* ContentStateName(ContentState state);
[[nodiscard]] const char* FoundKindName(FoundKind kind);
