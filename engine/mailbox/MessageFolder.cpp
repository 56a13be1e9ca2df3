#include "engine/mailbox/MessageFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/NaturalOrder.h"
#include "engine/mailbox/NotMailCheck.h"
#include "engine/platform/Directory.h"

namespace {

constexpr std::string_view kIndexSuffix = ".msf";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsIndexFileName(std::string_view name) {
    name = BaseName(name);
    return name.size() > kIndexSuffix.size() &&
           std::equal(kIndexSuffix.begin(), kIndexSuffix.end(),
                      name.end() - static_cast<std::ptrdiff_t>(kIndexSuffix.size()),
                      [](char a, char b) { return a == Lower(b); });
}

std::string RefusedMailboxReason(const std::string& path) {
    if (IsIndexFileName(path)) {
        return path +
               " is an index file; it holds no messages \u2014 pick the file of the same name "
               "without .msf";
    }
    return NotMailReasonOfFile(path);
}

bool IsMessageFolder(const std::string& path) {
    return KindOfPath(path) == EntryKind::Folder &&
           (KindOfPath(path + "/cur") == EntryKind::Folder ||
            KindOfPath(path + "/new") == EntryKind::Folder);
}

bool MessageFileNameLess(std::string_view a, std::string_view b) {
    if (const int order = CompareNaturally(a, b, LetterCase::Matters); order != 0) {
        return order < 0;
    }
    return a < b;  // "01" and "1" still get one fixed order
}

bool ListMessageFiles(const std::string& path, std::vector<MessageFile>& files) {
    bool listed = false;
    for (const std::string_view sub : {"cur", "new", "tmp"}) {
        const std::string folder = path + '/' + std::string(sub);
        std::vector<DirectoryEntry> entries;
        if (!ListDirectory(folder, entries)) {
            // A sub-folder that is not there holds nothing; one that cannot be read may hold
            // messages, and leaving them out unnoticed would lose them.
            if (errno == ENOENT) {
                continue;
            }
            return false;
        }
        listed = true;
        std::vector<MessageFile> found;
        for (DirectoryEntry& entry : entries) {
            if (entry.kind == EntryKind::File) {
                std::string full = folder + '/' + entry.name;
                found.push_back({std::move(entry.name), std::move(full), sub == "tmp"});
            }
        }
        std::sort(found.begin(), found.end(), [](const MessageFile& a, const MessageFile& b) {
            return MessageFileNameLess(a.name, b.name);
        });
        files.insert(files.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    }
    if (!listed) {
        errno = ENOENT;
    }
    return listed;
}

MessageFolderReader::MessageFolderReader(Opener open)
    : m_open(open ? std::move(open)
                  : Opener([](const std::string& path) { return OpenFile(path, OpenKind::Raw); })) {
}

bool MessageFolderReader::Load(const std::string& path, std::string& reason) {
    m_files.clear();
    m_spans.clear();
    m_failures.clear();
    m_current.Close();
    if (!ListMessageFiles(path, m_files)) {
        reason = OpenFailureText(path + "/cur", errno);
        return false;
    }
    m_unopenable.assign(m_files.size(), false);
    m_noted.assign(m_files.size(), false);
    uint64_t offset = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        uint64_t length = 1;
        if (OpenAt(i)) {
            length = FileSize(m_current);
        }
        m_spans.push_back({offset, length, m_files[i].possiblyIncomplete});
        offset += length;
    }
    m_current.Close();
    return true;
}

bool MessageFolderReader::OpenAt(size_t index) {
    if (m_current.IsOpen() && m_currentIndex == index) {
        return true;
    }
    m_current.Close();
    if (m_unopenable[index]) {
        return false;
    }
    errno = 0;
    m_current = m_open(m_files[index].path);
    if (!m_current.IsOpen()) {
        m_unopenable[index] = true;
        NoteFailure(index, OpenFailureText(m_files[index].path, errno));
        return false;
    }
    m_currentIndex = index;
    return true;
}

void MessageFolderReader::NoteFailure(size_t index, const std::string& text) {
    if (!m_noted[index]) {
        m_noted[index] = true;
        m_failures.push_back(text);
    }
}

size_t MessageFolderReader::IndexAt(uint64_t offset) const {
    // The span holding offset: the last one starting at or before it (m_spans.size() when none).
    const auto it = std::upper_bound(
        m_spans.begin(), m_spans.end(), offset,
        [](uint64_t value, const MessageSpan& span) { return value < span.offset; });
    return it == m_spans.begin() ? m_spans.size() : static_cast<size_t>(it - m_spans.begin() - 1);
}

uint64_t MessageFolderReader::FileStartAt(uint64_t offset) const {
    const size_t index = IndexAt(offset);
    return index < m_spans.size() ? m_spans[index].offset : 0;
}

int64_t MessageFolderReader::ReadAt(uint64_t offset, std::span<std::byte> into) {
    const size_t index = IndexAt(offset);
    if (index >= m_spans.size() || into.empty()) {
        return 0;
    }
    const MessageSpan& span = m_spans[index];
    if (offset >= span.offset + span.length) {
        return 0;  // past the last message
    }
    if (!OpenAt(index)) {
        return -1;
    }
    const uint64_t inFile = offset - span.offset;
    const auto size = static_cast<size_t>(std::min<uint64_t>(into.size(), span.length - inFile));
    errno = 0;
    const int64_t got = ReadFileAt(m_current, inFile, into.data(), size);
    if (got < 0) {
        // Read again sector by sector by the caller: only the sectors that fail go missing.
        const int error = errno;
        NoteFailure(index, "cannot read " + m_files[index].path + ": " + std::strerror(error));
        errno = error;
    } else if (got == 0) {
        // Shorter than when it was listed: its message cannot be copied whole.
        NoteFailure(index, "cannot read " + m_files[index].path +
                               ": it is shorter than when the folder was listed");
        return -1;
    }
    return got;
}
