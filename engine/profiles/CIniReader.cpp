#include "engine/profiles/CIniReader.h"

#include <algorithm>
#include <string_view>

#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"

namespace {

// A profiles.ini is a few hundred bytes; a wrong file named like one must not exhaust memory.
constexpr size_t kMaxFileBytes = size_t{1} << 20;

using Section = CIniReader::Section;

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string ReadHead(const std::string& path) {
    if (KindOfPath(path) != EntryKind::File) {
        return {};
    }
    // Through the platform layer: the path is UTF-8, which a stream's narrow path on Windows
    // is not. A bare name is a file here, never a device.
    const FileHandle in = OpenFile(
        path.find_first_of("/\\:") == std::string::npos ? "./" + path : path, OpenKind::Raw);
    std::string bytes;
    char chunk[4096];
    while (in.IsOpen() && bytes.size() < kMaxFileBytes) {
        const int64_t n =
            ReadFileNext(in, chunk, std::min(sizeof chunk, kMaxFileBytes - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

std::vector<Section> ParseSections(const std::string& path) {
    const std::string bytes = ReadHead(path);
    std::string_view rest = bytes;
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    std::vector<Section> sections;
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            name = name.substr(0, name.rfind(']'));  // an unclosed header names the rest
            sections.push_back({std::string(Trim(name)), {}});
            continue;
        }
        if (sections.empty()) {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            sections.back().lines.emplace_back(line);
            continue;
        }
        std::string joined(Trim(line.substr(0, equals)));
        joined += '=';
        joined += Trim(line.substr(equals + 1));
        sections.back().lines.push_back(std::move(joined));
    }
    return sections;
}

// Delivers pieces the way the private-profile interface does: as one block of NUL-terminated
// pieces in a buffer of IniListLimit characters, cut where the buffer ends, and then read back by
// cutting at each NUL and dropping empty pieces. Returns the number of characters delivered.
int DeliverBlock(const std::vector<std::string>& pieces, std::vector<std::string>& out) {
    std::string block;
    for (const std::string& piece : pieces) {
        block += piece;
        block += '\0';
    }
    if (block.size() + 1 > CIniReader::IniListLimit) {
        block.resize(CIniReader::IniListLimit - 2);
    }
    out.clear();
    std::string_view rest = block;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\0'), rest.size());
        if (end > 0) {
            out.emplace_back(rest.substr(0, end));
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return static_cast<int>(block.size());
}

}  // namespace

CIniReader::CIniReader() {
    m_sectionNames.reserve(10);
    m_sectionLines.reserve(10);
}

void CIniReader::SetFile(std::string path) {
    m_fileName = std::move(path);
}

const std::vector<std::string>& CIniReader::GetSectionNames() {
    std::vector<std::string> names;
    for (Section& section : ParseSections(m_fileName)) {
        names.push_back(std::move(section.name));
    }
    m_lastResult = DeliverBlock(names, m_sectionNames);
    return m_sectionNames;
}

const std::vector<std::string>& CIniReader::GetSection(const std::string& name) {
    std::vector<Section> sections = ParseSections(m_fileName);
    const auto found = std::find_if(sections.begin(), sections.end(), [&](const Section& s) {
        return EqualsIgnoringAsciiCase(s.name, name);
    });
    m_lastResult = DeliverBlock(found == sections.end() ? std::vector<std::string>{} : found->lines,
                                m_sectionLines);
    return m_sectionLines;
}

std::vector<CIniReader::Section> CIniReader::GetSections() const {
    return ParseSections(m_fileName);
}
