#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// Why a message was found again after damage rather than at a separator line.
enum class ResyncCause : uint8_t {
    DamagedSeparator,  // a separator line with a wrong byte ("Frym - ...", "FROM - ...")
    DamagedBytes,      // zero bytes or binary garbage right before the next header block
    CutMessage,        // a separator glued to the end of a cut line
};

// One place where a message starts, found by SeparatorScan.
struct ScanMark {
    uint64_t offset = 0;
    // A separator line; else a message found again after damage (cause and damage say what).
    bool separator = true;
    ResyncCause cause = ResyncCause::DamagedBytes;
    ByteRange damage;  // the damaged bytes seen before it (DamagedBytes)
    // The bytes read from offset on: at least 2 KiB of them, or up to the end of the file.
    std::string_view head;
};

// Receives what the scan finds, on the scanning thread, in file order.
class SeparatorScanSink {
public:
    virtual ~SeparatorScanSink() = default;
    // A message start; false ends the scan.
    virtual bool OnMark(const ScanMark& mark) = 0;
    // A range that could not be read (zero-filled), met before the marks after it.
    virtual void OnUnreadable(ByteRange range) = 0;
    // A run of 512 or more zero bytes, reported before any mark after its start.
    virtual void OnZeroRun(ByteRange range) = 0;
    // Bytes of the file (from the scan's start on) that no later mark can fall inside, in file
    // order, each once, unreadable ones as zeros: every mark and unreadable range within them
    // came before. A save that writes them out as they pass reads the mailbox once.
    virtual void OnSettled(uint64_t /*offset*/, std::span<const std::byte> /*bytes*/) {}
};

// Finds where messages start in a mailbox, in one pass of large page-aligned reads.
//
// A line starts at offset 0, after a LF, or after a UTF-8 byte-order mark that opens the file;
// in a file whose first 64 KiB hold CR but no LF (an old Mac copy), after a CR. Separators:
// - "From -" at a line start with a date after it (a time and a four-digit year, as Thunderbird
//   writes "From - Thu Jan  5 10:00:00 2023"), or with nothing but blanks after it when the
//   next line is a header field;
// - an RFC 4155 envelope line: "From ", a sender token, a date holding a time (h:mm, hh:mm or
//   hh:mm:ss) and a four-digit year, within 1000 bytes, followed by a header field line.
//   ">From " never is one.
// Both hold a ':' (the time's, or the next line's field's), a byte base64 never holds: one
// memchr walk on ':' finds every candidate, so attachment bodies pass at memchr speed.
//
// The same walk meets the header lines that Thunderbird and mail servers put at the top of a
// message (HeaderResync::IsFirstFieldName). Such a line followed by another header line starts
// a message, though no separator came before it, when what comes before its header lines is
// damage: a line holding zero bytes or binary garbage (HeaderResync::IsDamageByte), or a
// separator line with a wrong byte (HeaderResync::IsDamagedSeparator); or when it is glued to
// the end of such bytes. A separator glued to the end of a cut line, and followed by
// Thunderbird's or a server's first field, starts one too. Header lines after clean text, a
// blank line or a separator never do: an inline forward stays in its message.
//
// A read that fails is retried sector by sector; the sectors that still fail are zero-filled
// and reported, and the scan goes on after them. Runs of 512 or more zero bytes are found by
// looking at one byte per sector.
//
// Use: construct over a reader, Run once. Not thread-safe; keeps no bytes after Run.
class SeparatorScan {
public:
    SeparatorScan(ByteReader& reader, uint64_t size);
    // Reports the marks at or after from. False when the read buffer could not be allocated.
    bool Run(uint64_t from, SeparatorScanSink& sink);
    [[nodiscard]] bool HasByteOrderMark() const { return m_byteOrderMark; }

private:
    struct Window;
    bool EachMark(const Window& w, bool last, SeparatorScanSink& sink);
    bool OnColon(const Window& w, const char* hit, SeparatorScanSink& sink, bool last);
    bool Report(const Window& w, ScanMark mark, SeparatorScanSink& sink, bool last);
    [[nodiscard]] bool IsSeparatorLine(const Window& w, uint64_t start) const;
    [[nodiscard]] uint64_t LineStartBefore(const Window& w, uint64_t at, size_t reach) const;
    [[nodiscard]] bool IsLineStart(const Window& w, uint64_t start) const;
    bool GluedSeparator(const Window& w, const char* colon, ScanMark& mark) const;
    bool AfterDamage(const Window& w, uint64_t lineStart, ScanMark& mark);
    void EachZeroRun(const Window& w, uint64_t to, bool last, SeparatorScanSink& sink);
    size_t Fill(uint64_t base, std::byte* into, size_t size, SeparatorScanSink& sink);
    bool ReadPiece(uint64_t at, std::byte* into, size_t size);

    ByteReader& m_reader;
    uint64_t m_size;
    bool m_byteOrderMark;
    char m_lineEnd = '\n';
    uint64_t m_reportFrom = 0;
    uint64_t m_lastColon = UINT64_MAX;  // the last ':' whose line was weighed
    bool m_lineIsField = false;         // that line is a header field line
    // Header lines up to here were weighed as one run of header lines already.
    uint64_t m_judgedTo = 0;
    uint64_t m_lastMark = 0;  // marks never go back
    bool m_anyMark = false;
    // A zero run found but not yet ended: its first byte, and how far it is known to go.
    uint64_t m_runStart = UINT64_MAX;
    uint64_t m_runEnd = 0;
    uint64_t m_nextProbe = 0;  // the next byte at a multiple of a sector to look at
};
