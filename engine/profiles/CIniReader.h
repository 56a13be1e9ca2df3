#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A small reader for INI files such as Thunderbird's profiles.ini. It answers the two questions
// the profile page asks (which sections, in file order, and which key=value lines a section
// holds) with the limits of the classic private-profile interface: every answer is delivered as
// one block of NUL-terminated pieces in a buffer of IniListLimit characters, and a longer block
// is cut where that buffer ends.
//
// Use: construct on the stack, SetFile, then GetSectionNames and GetSection as often as needed.
// Each call reads the file afresh. The returned lists belong to the reader: they stay valid until
// the next call of the same function or the reader's end.
//
// Reading rules: lines end at LF, CR LF or a lone CR; blanks and tabs around a line, a
// section name, a key and a value are dropped; blank lines and lines starting with ';' or '#'
// are comments; "[name]" opens a section; lines before the first section belong to none. A
// section line is "key=value" split at the first '=' (a line without '=' is delivered as it
// stands). A UTF-8 byte-order mark at the start of the file is skipped. Texts are bytes as in the
// file (Thunderbird writes UTF-8). A missing or unreadable file, or anything but a regular file
// (a FIFO would wait for a writer), has no sections.
class CIniReader {
public:
    // Characters in the buffer of each answer, the two terminating NULs included.
    static constexpr size_t IniListLimit = 2000;

    CIniReader();

    void SetFile(std::string path);
    [[nodiscard]] const std::string& FileName() const { return m_fileName; }

    // Names of all sections in file order (duplicates kept).
    const std::vector<std::string>& GetSectionNames();
    // The key=value lines of the first section called name (ASCII case ignored), in file order;
    // empty when there is no such section.
    const std::vector<std::string>& GetSection(const std::string& name);

    // One section of the file: its name and its key=value lines.
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };
    // Every section in file order, each with its own lines, without the buffer limit: two
    // sections of one name (a hand-edited file) are two entries.
    [[nodiscard]] std::vector<Section> GetSections() const;

    // Characters delivered by the most recent call: the block's length without its final NUL,
    // or IniListLimit - 2 when the block was cut.
    [[nodiscard]] int LastResult() const { return m_lastResult; }

private:
    std::string m_fileName;
    int m_lastResult = 0;
    std::vector<std::string> m_sectionNames;
    std::vector<std::string> m_sectionLines;
};
