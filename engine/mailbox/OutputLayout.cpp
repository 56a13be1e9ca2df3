#include "engine/mailbox/OutputLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr char kSeparator = '/';

// The longest file name the common file systems take, in bytes.
constexpr size_t kMaxNameBytes = 255;

// name cut to at most limit bytes, never inside a UTF-8 character.
std::string ShortenedName(const std::string& name, size_t limit) {
    if (name.size() <= limit) {
        return name;
    }
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return name.substr(0, cut);
}

// A name that stays inside its parent folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(kSeparator) == std::string_view::npos;
}

}  // namespace

std::string OutputErrorText(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) {
        return "the destination is full";
    }
#endif
    return error == ENOSPC ? std::string("the destination is full")
                           : std::string(std::strerror(error));
}

bool OpenExportRoot(const std::string& outputRoot, OutputFolder& root,
                    MailboxExportResult& result) {
    if (OpenOutputRoot(outputRoot, root, result.reason)) {
        return true;
    }
    result.outputFolder = outputRoot;
    result.outcome = ExportOutcome::FolderUnavailable;
    return false;
}

bool OpenOutputRoot(const std::string& outputRoot, OutputFolder& root, std::string& reason) {
    // The copies are as private as the profile they come from (Thunderbird keeps it 0700): the
    // output root is the owner's alone, whatever lies below it. It exists already when the save
    // made it.
    if (!root.Open(outputRoot)) {
        const size_t slash = outputRoot.rfind(kSeparator);
        const std::string parent = slash == std::string::npos ? "." : outputRoot.substr(0, slash);
        if (errno == ENOENT && IsFolderSharedWithOthers(parent)) {
            reason = SharedDestinationText(parent);
            return false;
        }
        if (errno == ENOENT && MakeFolder(outputRoot, FolderAccess::OwnerOnly)) {
            (void)root.Open(outputRoot);
        }
    }
    if (!root.IsOpen()) {
        reason = "cannot open the output folder " + outputRoot + ": " + OutputErrorText(errno);
        return false;
    }
    return CheckOutputRoot(root, reason);
}

std::string SharedDestinationText(const std::string& destination) {
    return "the destination " + destination +
           " can be changed by other users (writable by them, without the sticky bit); choose a "
           "folder of your own";
}

bool CheckOutputRoot(const OutputFolder& root, std::string& reason) {
    // Opened by its path again, the root could be a folder another user put in its place (a
    // destination others may write to): only a folder that is ours and closed to others is
    // written to.
    if (!root.IsPrivateToUser()) {
        reason = "the output folder " + root.Path() +
                 " is not the current user's own private folder (another user may have put it "
                 "there); nothing was written to it";
        return false;
    }
    return true;
}

bool LayoutParent::Open(const MailboxRef& mailbox, std::string& reason) {
    const std::string& relative =
        mailbox.outputPath.empty() ? mailbox.relativePath : mailbox.outputPath;
    std::string_view rest = relative;
    if (mailbox.kind == MailboxKind::PickedFile) {
        const size_t last = relative.rfind(kSeparator);
        rest.remove_prefix(last == std::string::npos ? 0 : last + 1);
    } else if (const size_t first = relative.find(kSeparator); first != std::string::npos) {
        rest.remove_prefix(first + 1);
    }
    while (true) {
        const size_t end = rest.find(kSeparator);
        const std::string component(rest.substr(0, end));
        if (!IsPlainName(component)) {
            reason = "the mailbox path " + relative + " names no folder below the output folder";
            return false;
        }
        if (end == std::string_view::npos) {
            m_leaf = component;
            return true;
        }
        OutputFolder next;
        const bool made = next.MakeNew(Folder(), component, FolderAccess::Shared);
        if (!made &&
            (errno != EEXIST || !next.OpenOrMake(Folder(), component, FolderAccess::Shared))) {
            reason = "cannot create the output folder " + Folder().Path() + kSeparator + component +
                     ": " + OutputErrorText(errno);
            return false;
        }
        if (made) {
            (void)Folder().Sync();  // the new folder's entry survives a power cut
        }
        m_owned = std::move(next);
        rest.remove_prefix(end + 1);
    }
}

bool MakeUnderFreeName(const std::string& name, const char* kind,
                       const std::function<bool(const std::string&)>& make, std::string& chosen,
                       std::string& note, size_t suffixBytes) {
    for (unsigned n = 1; n < 10000; ++n) {
        const std::string number = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
        const size_t room = kMaxNameBytes - std::min(kMaxNameBytes, suffixBytes + number.size());
        const std::string stem = ShortenedName(name, room);
        chosen = stem + number;
        errno = 0;
        if (!stem.empty() && make(chosen)) {
            if (stem.size() < name.size()) {
                note = std::string("the output ") + kind + " name " + name +
                       " was shortened to fit the limit of 255 bytes" +
                       (n > 1 ? " and was taken" : "") + "; saved as " + chosen;
            } else if (n > 1) {
                note = std::string("the output ") + kind + " name " + name +
                       " was taken; saved as " + chosen;
            }
            return true;
        }
        if (stem.empty()) {
            errno = ENAMETOOLONG;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}
