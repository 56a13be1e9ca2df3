#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/drives/FoundFile.h"

// The hits of the last drive scan, in the order found, and their count.
//
// A running scan keeps one empty record at the end of the list (the current record): it fills
// that record on a hit, counts it, reports it and appends the next empty record. The filled
// records are therefore the first Count() of Records(). Records never move once appended, so
// the found-files page may keep their addresses as row data until the next scan starts
// (Release) or the main view goes away.
//
// Only the scan thread changes the list while a scan runs; others read it while the scan waits
// in one of its reports, or once the scan thread has ended.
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

    // Number of hits; the address stays the same for the life of the list.
    [[nodiscard]] uint64_t Count() const { return m_count; }
    [[nodiscard]] const uint64_t* CountAddress() const { return &m_count; }

    // Every record, the trailing empty one of a started list included.
    [[nodiscard]] const std::deque<FoundFile>& Records() const { return m_records; }
    // The hit at index (0-based, in found order), for the GUI to tick or untick; null when
    // index is not below Count().
    [[nodiscard]] FoundFile* At(size_t index);

private:
    std::deque<FoundFile> m_records;
    uint64_t m_count = 0;
};
