/*
 * Turns names read from a scanned file system into single path components that can be created
 * below an output folder. It also opens a chain of such folders, or makes them, one level at a
 * time.
 */
#include "engine/disk/FoundPath.h"

#include <cerrno>

#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/OutputFiles.h"

std::string SafePathComponent(std::string_view name) {
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // For example, "a:b\\c" gives "a_b_c"; bytes 0x80 and above pass through unchanged.
        safe += byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' ? '_' : c;
    }
    // "" gives "_" and ".." gives "_..", so no component can name the folder itself or its parent.
    if (safe.empty() || safe == "." || safe == "..") {
        safe = "_" + safe;
    }
    return safe;
}

std::vector<std::string> SafePathComponents(std::string_view path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // Only '/' splits, and empty parts are dropped: "/Mail//Inbox" gives {"Mail", "Inbox"}.
    while (pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const std::string_view part = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (!part.empty()) {
            parts.push_back(SafePathComponent(part));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        pos = slash + 1;
    }
    return parts;
}

bool OpenOutputPath(const OutputFolder& root, const std::vector<std::string>& parts,
                    OutputFolder& at, std::string& reason) {
    const OutputFolder* parent = &root;
    OutputFolder current;
    for (const std::string& part : parts) {
        OutputFolder next;
        if (!next.OpenOrMake(*parent, part, FolderAccess::OwnerOnly)) {
            reason = "cannot create the output folder " + parent->Path() + "/" + part + ": " +
                     OutputErrorText(errno);
            return false;
        }
        // current takes ownership of each level before parent is pointed at it, so the next level
        // opens relative to the one just made.
        current = std::move(next);
        parent = &current;
    }
    // With no parts, at gets root's own path opened again.
    if (parts.empty()) {
        return at.Open(root.Path());
    }
    at = std::move(current);
    return true;
}
