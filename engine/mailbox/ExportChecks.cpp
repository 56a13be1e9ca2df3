#include "engine/mailbox/ExportChecks.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "engine/base/ReadFully.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mime/MozillaStatus.h"

bool SourceChangedAt(ByteReader& source, const MessageSpan& span, bool startsWithSeparator) {
    std::array<std::byte, 5> head{};
    if (span.length > 0 &&
        source.ReadAt(span.offset + span.length - 1, std::span(head).first(1)) == 0) {
        return true;
    }
    if (!startsWithSeparator) {
        return false;
    }
    const int64_t got = ReadFully(source, span.offset, head);
    if (got < 0) {
        return false;
    }
    return got < static_cast<int64_t>(head.size()) ||
           std::memcmp(head.data(), "From ", head.size()) != 0;
}

bool IsDeletedMessage(ByteReader& source, const MessageSpan& span) {
    return MozillaStatus::ReadFrom(source, span).Deleted();
}

FileNaming NameWrittenFile(MessageFileWriter& writer, const OutputFolder& folder,
                           const std::string& partName, const std::string& name, int& error) {
    error = 0;
    // Flushed before the rename: after a power cut a final name never holds fewer bytes than
    // were written (the folder's entries are flushed once the mailbox is done).
    errno = 0;
    if (!writer.Sync()) {
        error = errno != 0 ? errno : EIO;
        writer.Close();
        return FileNaming::KeptPart;
    }
    FileIdentity written;
    const bool known = writer.Identity(written);
    // Closed before the rename: Windows renames no file that is open for writing.
    errno = 0;
    if (!writer.Close()) {
        error = errno != 0 ? errno : EIO;
        return FileNaming::KeptPart;
    }
    if (!folder.RenameNoReplace(partName, name)) {
        error = errno;
        return FileNaming::KeptPart;
    }
    // Another program of the same user may have put a link or a file of its own at partName
    // before the rename: then the name now shows that, not what was written.
    FileIdentity named;
    if (known && (!folder.IdentityOf(name, named) || named != written)) {
        (void)folder.RenameNoReplace(name, partName);
        return FileNaming::Replaced;
    }
    return FileNaming::Named;
}

std::string ReplacedPartText(const std::string& folder, const std::string& partName) {
    return folder + '/' + partName +
           " was replaced by another file or a link while it was written; what was written "
           "is not in the output";
}
