#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/disk/DiskRecovery.h"
#include "engine/disk/DiskWorkFolder.h"
#include "gui/jobs/WorkerJob.h"

// What one search of a drive or disk image takes: the source to read and the private, empty
// folder where what it finds is laid out for the recovery page's tree.
struct DiskJobRequest {
    std::string source;      // a block device or an image file, as OpenDiskSource takes it
    std::string workFolder;  // an existing, empty folder private to the user
};

// What the progress display shows: the engine's report while the disk is read, then the
// percent of the copies into the work folder.
struct DiskJobProgress {
    DiskProgress disk;
    bool copying = false;
    int copyPercent = 0;
};

// Reads a drive or disk image for mail on a worker (the files its file systems name, deleted
// ones included, then messages carved from the free space), then lays out what it found in the
// work folder (DiskWorkFolder.h) and closes the source. Progress comes through progressChanged
// and TakeProgress, coalesced.
//
// Stop: the first ends the reading at its next check (what was found so far is still laid
// out); a stop during the copies, or a second one, ends those too.
class DiskRecoveryJob final : public WorkerJob, private DiskRecoverySink {
    Q_OBJECT

public:
    explicit DiskRecoveryJob(DiskJobRequest request);
    ~DiskRecoveryJob() override;

    // Any thread.
    void Stop();
    // Ends the reading and the copies alike, for a page that goes away.
    void StopEverything();
    // Whether the work on hand (the reading, or the copies after it) is asked to stop; the
    // engine polls it.
    [[nodiscard]] bool StopRequested() const override;

    // GUI thread.
    [[nodiscard]] std::optional<DiskJobProgress> TakeProgress() { return m_progress.Take(); }
    // GUI thread, after finished. Why nothing could be read or laid out, in words; empty when
    // the work folder holds the findings.
    [[nodiscard]] const std::string& Error() const { return m_error; }
    [[nodiscard]] const DiskWorkFolderResult& Laid() const { return m_laid; }
    [[nodiscard]] bool ReadingStopped() const { return m_readingStopped; }
    // The source could be read, but the work folder lies on it: nothing was read.
    [[nodiscard]] bool WorkFolderRefused() const { return m_workFolderRefused; }
    [[nodiscard]] size_t FoundFiles() const { return m_foundFiles; }
    [[nodiscard]] uint64_t DuplicatesDropped() const { return m_duplicates; }
    [[nodiscard]] uint64_t UnreadableBytes() const { return m_unreadableBytes; }

signals:
    void progressChanged();

protected:
    void Run() override;

private:
    void OnProgress(int percent) override;
    void OnDiskProgress(const DiskProgress& progress) override;

    const DiskJobRequest m_request;
    std::atomic<int> m_stops{0};
    std::atomic<bool> m_stopEverything{false};
    // Written by Run only.
    std::atomic<bool> m_copying{false};
    std::atomic<int> m_stopsBeforeCopy{0};
    LatestReport<DiskJobProgress> m_progress;
    // Written by Run only; read after finished.
    std::string m_error;
    DiskWorkFolderResult m_laid;
    bool m_readingStopped = false;
    bool m_workFolderRefused = false;
    size_t m_foundFiles = 0;
    uint64_t m_duplicates = 0;
    uint64_t m_unreadableBytes = 0;
};
