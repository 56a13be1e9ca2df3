#include "engine/mailbox/OutputLayout.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr char kSeparator = '/';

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

bool OpenOutputRoot(const std::string& outputRoot, OutputFolder& root, std::string& reason) {
    // The copies are as private as the profile they come from (Thunderbird keeps it 0700): the
    // output root is the owner's alone, whatever lies below it. It exists already when the save
    // made it.
    if (!root.Open(outputRoot)) {
        if (errno == ENOENT && MakeFolder(outputRoot, FolderAccess::OwnerOnly)) {
            (void)root.Open(outputRoot);
        }
    }
    if (!root.IsOpen()) {
        reason = "cannot open the output folder " + outputRoot + ": " + OutputErrorText(errno);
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
        if (!next.OpenOrMake(Folder(), component, FolderAccess::Shared)) {
            reason = "cannot create the output folder " + Folder().Path() + kSeparator + component +
                     ": " + OutputErrorText(errno);
            return false;
        }
        m_owned = std::move(next);
        rest.remove_prefix(end + 1);
    }
}

bool MakeUnderFreeName(const std::string& name, const char* kind,
                       const std::function<bool(const std::string&)>& make, std::string& chosen,
                       std::string& note) {
    for (unsigned n = 1; n < 10000; ++n) {
        chosen = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        errno = 0;
        if (make(chosen)) {
            if (n > 1) {
                note = std::string("the output ") + kind + " name " + name +
                       " was taken; saved as " + chosen;
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}
