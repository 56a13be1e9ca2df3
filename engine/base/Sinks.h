#pragma once

#include <string>

struct FindHit;
struct FoundFile;

// How long-running engine work reports back. The engine calls a sink on the thread the work
// runs on, in the order the work happens, and never waits for the receiver: a GUI sink queues
// what it is told and returns. StopRequested is polled between steps; once it answers true the
// work ends at its next check and keeps what it has done so far.

// Progress of one job in whole percent (0..100), with a stop request.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void OnProgress(int percent) = 0;
    [[nodiscard]] virtual bool StopRequested() const { return false; }
};

// The drive scan: progress of the drive read, and each hit as it is found.
class ScanSink : public ProgressSink {
public:
    virtual void OnFound(const FoundFile& hit) = 0;
};

// The mailbox file search: each folder as it is entered, and each matching file.
class SearchSink {
public:
    virtual ~SearchSink() = default;
    virtual void OnFolder(const std::string& folder) = 0;
    virtual void OnHit(const FindHit& hit) = 0;
    [[nodiscard]] virtual bool StopRequested() const { return false; }
};

// Reports nothing and never stops: for callers that only want the result.
class NullProgress final : public ProgressSink {
public:
    void OnProgress(int) override {}
};
