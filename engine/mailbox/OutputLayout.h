#pragma once

#include <functional>
#include <string>

#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/platform/OutputFiles.h"

// Where a mailbox's output goes below a save's output root, shared by the two output formats.
// A picked file is named after the file, right in the root; a profile mailbox mirrors its
// relative path without the first component (Mail, ImapMail, ...), its folders made as needed.
// Everything is opened relative to the root, so a link planted on the way is never followed.

// The folder that receives the mailbox's own entry (its folder of messages or its mbox file),
// and that entry's name. Folder() is the root itself when the mailbox sits right below it.
class LayoutParent {
public:
    explicit LayoutParent(const OutputFolder& root) : m_root(root) {}
    LayoutParent(const LayoutParent&) = delete;
    LayoutParent& operator=(const LayoutParent&) = delete;

    // Opens (making when missing) every folder of the mailbox's path but its last component;
    // false with the reason in words when the path leaves the root or a folder cannot be made.
    [[nodiscard]] bool Open(const MailboxRef& mailbox, std::string& reason);
    [[nodiscard]] const OutputFolder& Folder() const { return m_owned.IsOpen() ? m_owned : m_root; }
    // The last component: the name of the mailbox's entry.
    [[nodiscard]] const std::string& LeafName() const { return m_leaf; }

private:
    const OutputFolder& m_root;
    OutputFolder m_owned;
    std::string m_leaf;
};

// The system's error in words; a full disk (or quota) reads "the destination is full".
[[nodiscard]] std::string OutputErrorText(int error);

// Opens the save's output root without following a link, making it (owner only) when missing;
// false with the reason in words, also when it is not the current user's own private folder.
[[nodiscard]] bool OpenOutputRoot(const std::string& outputRoot, OutputFolder& root,
                                  std::string& reason);
// OpenOutputRoot for one mailbox's export: false with result saying the folder is unavailable
// (its output folder and reason set).
[[nodiscard]] bool OpenExportRoot(const std::string& outputRoot, OutputFolder& root,
                                  MailboxExportResult& result);
// Why a destination that IsFolderSharedWithOthers is refused, in words.
[[nodiscard]] std::string SharedDestinationText(const std::string& destination);
// False with the reason in words when the open root is not the current user's own private
// folder (0700): one another user could read, or one put in the place of the root made.
[[nodiscard]] bool CheckOutputRoot(const OutputFolder& root, std::string& reason);

// Tries name, then "name (2)", "name (3)", ... with make until it succeeds (true, chosen holds the
// name taken) or fails with anything but EEXIST (false, errno kept). make creates the entry new,
// failing with EEXIST when the name is taken. suffixBytes: what make adds to the name (".part").
// A name that would pass 255 bytes with its number and suffix is shortened on a UTF-8 character
// boundary. A name other than the first is said in note ("the output <kind> name NAME was taken;
// saved as NAME (2)"), and so is a shortened one.
[[nodiscard]] bool MakeUnderFreeName(const std::string& name, const char* kind,
                                     const std::function<bool(const std::string&)>& make,
                                     std::string& chosen, std::string& note,
                                     size_t suffixBytes = 0);
