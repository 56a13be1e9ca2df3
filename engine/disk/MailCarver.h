#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// Finds e-mail messages at any byte offset of the given ranges of a disk or disk image, in one
// pass, with memory bounded by one read block whatever the size of the image.
//
// A message starts at a line start or a sector start with either a Thunderbird separator line
// ("From - <date>", "From <sender> <asctime>") or a header block that opens with
// X-Mozilla-Status:, Return-Path:, Received:, Delivered-To:, Message-ID: or From:; either way a
// header block of at least three fields ending in a blank line must follow (read through the
// engine's MIME header parser). It runs to the next separator that starts a message, to a run
// of control bytes (zeros included: four within 32 bytes, which no mail text holds), or to the
// end of its range (a free extent, or the clusters of a known file). Bytes it keeps are text by
// construction.
//
// Calling order: one call per scan; the sink is called on the caller's thread, in offset order.

enum class CarveStart {
    Separator,      // a Thunderbird separator line
    MozillaStatus,  // Thunderbird's status header without its separator line
    HeaderBlock,    // a bare header block (a message file, a server copy)
};

struct CarvedSpan {
    uint64_t offset = 0;
    uint64_t length = 0;
    CarveStart start = CarveStart::HeaderBlock;
    friend bool operator==(const CarvedSpan&, const CarvedSpan&) = default;
};

class CarveSink {
public:
    virtual ~CarveSink() = default;
    virtual void OnCarved(const CarvedSpan& span) = 0;
    // The bytes of the ranges scanned so far, after each block.
    virtual void OnScanned(uint64_t /*bytes*/) {}
    [[nodiscard]] virtual bool StopRequested() const { return false; }
};

struct CarveResult {
    uint64_t scanned = 0;
    // Sectors that could not be read; they were taken as zeros (which end a message).
    std::vector<ByteRange> unreadable;
    bool stopped = false;
    bool outOfMemory = false;
};

// How the bytes are read. Bytes that cost little but the copy (a raw image or a disk, which the
// system reads ahead of the reads) are read in turn, in blocks small enough to be scanned while
// they are still in the processor's cache; bytes that cost work to produce (a compressed image)
// are read a block ahead on a thread of their own while the last one is scanned.
enum class CarveReads { InTurn, Ahead };

// The read blocks for each way; tests pass small ones to cross block edges.
inline constexpr size_t kCarveBlockSize = size_t{256} << 10;
inline constexpr size_t kCarveAheadBlockSize = size_t{1} << 20;

// Scans each range of reader (ascending, not overlapping) for messages.
[[nodiscard]] CarveResult CarveMessages(ByteReader& reader, const std::vector<ByteRange>& ranges,
                                        CarveSink& sink, size_t blockSize = kCarveBlockSize,
                                        CarveReads reads = CarveReads::InTurn);
