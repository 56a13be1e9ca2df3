#include "engine/mailbox/NotMailCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/ReadFully.h"
#include "engine/platform/Directory.h"

namespace {

constexpr uint64_t kSeparatorSearch = 16 * 1024 * 1024;  // how far a header-less file is searched
constexpr size_t kBlock = 256 * 1024;

struct Signature {
    std::string_view bytes;
    size_t offset;
    std::string_view what;
};

using namespace std::string_view_literals;

// First bytes of formats a mail folder may be mistaken for; none of them can start an mbox file.
constexpr std::array<Signature, 22> kSignatures = {{
    {"\xFF\xD8\xFF"sv, 0, "a JPEG image"},
    {"\x89PNG\r\n\x1A\n"sv, 0, "a PNG image"},
    {"GIF87a"sv, 0, "a GIF image"},
    {"GIF89a"sv, 0, "a GIF image"},
    {"II*\0"sv, 0, "a TIFF image"},
    {"MM\0*"sv, 0, "a TIFF image"},
    {"%PDF-"sv, 0, "a PDF document"},
    {"PK\x03\x04"sv, 0, "a ZIP archive"},
    {"PK\x05\x06"sv, 0, "a ZIP archive"},
    {"\x1F\x8B"sv, 0, "a gzip archive"},
    {"BZh"sv, 0, "a bzip2 archive"},
    {"\xFD"
     "7zXZ\0"sv,
     0, "an xz archive"},
    {"7z\xBC\xAF\x27\x1C"sv, 0, "a 7-Zip archive"},
    {"Rar!\x1A\x07"sv, 0, "a RAR archive"},
    {"SQLite format 3\0"sv, 0, "an SQLite database"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, 0, "an Office document"},
    {"\x7F"
     "ELF"sv,
     0, "a program"},
    {"MZ"sv, 0, "a Windows program"},
    {"ID3"sv, 0, "an MP3 audio file"},
    {"OggS"sv, 0, "an Ogg media file"},
    {"RIFF"sv, 0, "a RIFF media file"},
    {"ftyp"sv, 4, "an MP4 video"},
}};

constexpr std::string_view kMorkStart = "// <!-- <mdb:mork";

bool IsFieldNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// A line "From ..." at at.
bool IsSeparatorAt(std::string_view text, size_t at) {
    return text.substr(at, 5) == "From ";
}

// A header line at at: a field name of two or more name characters, a colon, and text up to the
// line end without control bytes (random binary data rarely looks like that).
bool IsHeaderLineAt(std::string_view text, size_t at) {
    size_t i = at;
    while (i < text.size() && i - at < 77 && IsFieldNameChar(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i - at < 2 || i >= text.size() || text[i] != ':') {
        return false;
    }
    // Up to the line end only (LF or CR), so that every byte is looked at once per line.
    for (++i; i < text.size() && text[i] != '\n' && text[i] != '\r'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t') {
            return false;
        }
    }
    return true;
}

// Each line start of text (0 and every byte after a LF or a lone CR) passed to check, until it
// answers true.
template <typename Check>
bool AnyLineStart(std::string_view text, Check check) {
    for (size_t at = 0; at < text.size(); ++at) {
        if ((at == 0 || text[at - 1] == '\n' || (text[at - 1] == '\r' && text[at] != '\n')) &&
            check(at)) {
            return true;
        }
    }
    return false;
}

// Reads up to size bytes at offset; false when the read fails.
bool ReadSome(ByteReader& reader, uint64_t offset, std::vector<char>& out, size_t size) {
    out.resize(size);
    const int64_t got = ReadFully(reader, offset, std::as_writable_bytes(std::span<char>(out)));
    if (got < 0) {
        return false;
    }
    out.resize(static_cast<size_t>(got));
    return true;
}

// True when a line starting "From " lies in [from, end).
bool SeparatorFollows(ByteReader& reader, uint64_t from, uint64_t end) {
    std::vector<char> block;
    constexpr std::string_view kNeedle = "\nFrom ";
    while (from < end) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(kBlock, end - from));
        if (!ReadSome(reader, from, block, want) || block.empty()) {
            return true;  // what cannot be read is not judged
        }
        const std::string_view text(block.data(), block.size());
        if (text.find(kNeedle) != std::string_view::npos) {
            return true;
        }
        if (block.size() < kNeedle.size()) {
            return false;
        }
        from += block.size() - (kNeedle.size() - 1);  // a needle across two blocks is found too
    }
    return false;
}

}  // namespace

std::string NotMailReason(ByteReader& reader, uint64_t size) {
    std::vector<char> window;
    if (size == 0 ||
        !ReadSome(reader, 0, window,
                  static_cast<size_t>(std::min(size, static_cast<uint64_t>(kNotMailWindow))))) {
        return {};
    }
    std::string_view text(window.data(), window.size());
    const bool hasSeparator =
        AnyLineStart(text, [text](size_t at) { return IsSeparatorAt(text, at); });
    // Mail after the window is searched for too: a crash may have written another file's blocks
    // over the start of a mailbox.
    const auto separatorLater = [&] {
        return size > window.size() &&
               SeparatorFollows(reader, window.size() - 5, std::min(size, kSeparatorSearch));
    };
    for (const Signature& signature : kSignatures) {
        if (text.substr(signature.offset, signature.bytes.size()) == signature.bytes) {
            return hasSeparator || separatorLater()
                       ? std::string()
                       : "not a mailbox: the file looks like " + std::string(signature.what);
        }
    }
    if (text.starts_with(kMorkStart)) {
        return "not a mailbox: the file is a Thunderbird index (it holds no messages)";
    }
    // Zero bytes a crash left at the start, and blank lines, say nothing either way.
    const size_t first = text.find_first_not_of(std::string_view("\0 \t\r\n", 5));
    if (first == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = text.substr(first);
    if (hasSeparator ||
        AnyLineStart(rest, [rest](size_t at) { return IsHeaderLineAt(rest, at); })) {
        return {};
    }
    if (separatorLater()) {
        return {};
    }
    const auto binary = std::count_if(rest.begin(), rest.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == 0 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f');
    });
    if (static_cast<size_t>(binary) * 20 > rest.size()) {
        return "not a mailbox: the file holds binary data";
    }
    return "not a mailbox: no mail header in its first 64 KiB";
}

std::string NotMailReasonOfFile(const std::string& path) {
    if (KindOfPath(path) != EntryKind::File) {
        return {};
    }
    const FileHandle file = OpenFile(path, OpenKind::Raw);
    if (!file.IsOpen()) {
        return {};
    }
    CFileReader reader(file);
    return NotMailReason(reader, FileSize(file));
}
