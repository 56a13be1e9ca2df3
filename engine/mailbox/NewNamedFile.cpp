#include "engine/mailbox/NewNamedFile.h"

#include <cerrno>

#include "engine/mailbox/OutputLayout.h"
#include "engine/mime/AttachmentFileName.h"

namespace {

constexpr std::string_view kPart = ".part";

}  // namespace

bool WriteNewNamedFile(const OutputFolder& folder, std::string_view name, std::string_view bytes,
                       std::string& savedAs, std::string& reason) {
    const std::string safe = SafeAttachmentFileName(name);
    // The number goes before a short extension, as file managers number copies.
    const size_t dot = safe.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && safe.size() - dot <= 16;
    const std::string stem = hasExtension ? safe.substr(0, dot) : safe;
    const std::string extension = hasExtension ? safe.substr(dot) : std::string();
    OutputFile file;
    std::string chosen;
    std::string note;
    const bool made = MakeUnderFreeName(
        stem, "file",
        [&](const std::string& candidate) {
            FileIdentity taken;
            if (folder.IdentityOf(candidate + extension, taken)) {
                errno = EEXIST;
                return false;
            }
            return file.CreateIn(folder, candidate + extension + std::string(kPart));
        },
        chosen, note, extension.size() + kPart.size());
    if (!made) {
        reason = "cannot create " + safe + " in " + folder.Path() + ": " + OutputErrorText(errno);
        return false;
    }
    const std::string whole = chosen + extension;
    const std::string partial = whole + std::string(kPart);
    if (!file.Write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()) ||
        !file.Sync()) {
        reason = "cannot write " + partial + ": " + OutputErrorText(errno);
        file.Close();
        return false;
    }
    if (!file.Close()) {
        reason = "cannot write " + partial + ": " + OutputErrorText(errno);
        return false;
    }
    if (!folder.RenameNoReplace(partial, whole)) {
        reason = "cannot name " + partial + " " + whole + ": " + OutputErrorText(errno);
        return false;
    }
    (void)folder.Sync();
    savedAs = whole;
    return true;
}
