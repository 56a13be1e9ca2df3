#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/drives/FoundFile.h"

// The hits of the last drive scan, in the order found, and their count.
//
// A running scan keeps one empty record at the end of the list (the current record): it fills
// that record on a hit, counts it, reports it and appends the next empty record. The filled
// records are therefore the first Count() of Records(). Records never move once appended.
//
// The list belongs to the thread that runs the scan, and nobody else reads it while the scan
// runs: a reader on another thread (the found-files page) keeps copies of the hits as they are
// reported (ScanSink::OnFound), never a pointer into the list.
class CFoundFileList {
public:
    CFoundFileList() = default;
    CFoundFileList(const CFoundFileList&) = delete;
    CFoundFileList& operator=(const CFoundFileList&) = delete;

    // Drops every record, the trailing empty one included. The count is left as it is.
    void Release();
    void ResetCount() { m_count = 0; }
    // Starts the list of a scan with its empty current record.
    void Start();
    // The trailing empty record that the next hit fills; null before Start.
    [[nodiscard]] FoundFile* Current();
    // Counts the current record as a hit, appends a new empty current record and returns the
    // hit (starting the list first if need be).
    FoundFile* Commit();

    // Number of hits.
    [[nodiscard]] uint64_t Count() const { return m_count; }

    // Every record, the trailing empty one of a started list included.
    [[nodiscard]] const std::deque<FoundFile>& Records() const { return m_records; }

private:
    std::deque<FoundFile> m_records;
    uint64_t m_count = 0;
};
