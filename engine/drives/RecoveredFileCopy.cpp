#include "engine/drives/RecoveredFileCopy.h"

#include <algorithm>
#include <cerrno>

#include "engine/base/AlignedBuffer.h"
#include "engine/base/DamagedDiskReader.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Directory.h"

namespace {

constexpr size_t kCopyBlock = size_t{1} << 20;
constexpr const char* kPart = ".part";

}  // namespace

RecoveredFileCopy CopyToNewFile(ByteReader& source, uint64_t offset, uint64_t length,
                                const OutputFolder& folder, const std::string& name,
                                MessageFileWriter& writer) {
    RecoveredFileCopy copy;
    CAlignedBuffer buffer(
        static_cast<size_t>(std::min<uint64_t>(kCopyBlock, std::max<uint64_t>(length, 1))));
    if (!buffer.IsValid()) {
        copy.error = ENOMEM;
        return copy;
    }
    std::string chosen;
    const bool created = MakeUnderFreeName(
        name, "file",
        [&](const std::string& candidate) {
            // The final name must be free too: the rename never replaces.
            if (PathExistsNoFollow(folder.Path() + '/' + candidate)) {
                errno = EEXIST;
                return false;
            }
            return writer.CreateIn(folder, candidate + kPart);
        },
        chosen, copy.note);
    if (!created) {
        copy.error = errno;
        copy.name = name;
        return copy;
    }
    copy.name = chosen + kPart;
    DamagedDiskReader reader(source);
    uint64_t done = 0;
    copy.end = RecoveredFileCopy::End::Whole;
    while (done < length) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
        const auto got = static_cast<size_t>(reader.ReadAt(offset + done, {buffer.data(), want}));
        errno = 0;
        if (got > 0 && !writer.Write(buffer.data(), got)) {
            copy.error = errno;
            copy.end = RecoveredFileCopy::End::Failed;
            break;
        }
        done += got;
        if (got < want) {
            copy.end = RecoveredFileCopy::End::Short;
            break;
        }
    }
    copy.unreadable = reader.Damage();
    // Some byte came from the source, not from a zero-filled sector.
    const bool anyRead = length == 0 || reader.UnreadableIn(offset, done) < done;
    errno = 0;
    if (!writer.Close() && copy.end == RecoveredFileCopy::End::Whole) {
        copy.error = errno;
        copy.end = RecoveredFileCopy::End::Failed;
    }
    if (copy.end == RecoveredFileCopy::End::Whole && !anyRead) {
        copy.end = RecoveredFileCopy::End::Unreadable;
    }
    if (copy.end == RecoveredFileCopy::End::Whole) {
        if (folder.RenameNoReplace(chosen + kPart, chosen)) {
            copy.name = chosen;
        } else {
            copy.error = errno;
            copy.end = RecoveredFileCopy::End::Failed;
        }
    }
    return copy;
}

std::string DescribeCopy(const RecoveredFileCopy& copy) {
    std::string text;
    switch (copy.end) {
        case RecoveredFileCopy::End::Whole:
            break;
        case RecoveredFileCopy::End::Unreadable:
            text = "not one byte could be read; kept as " + copy.name;
            break;
        case RecoveredFileCopy::End::Short:
            text = "the source ended before the file's length; kept as " + copy.name;
            break;
        case RecoveredFileCopy::End::Failed:
            text = "cannot write " + copy.name +
                   (copy.error != 0 ? ": " + OutputErrorText(copy.error) : std::string());
            break;
    }
    for (const ByteRange& range : copy.unreadable) {
        text += (text.empty() ? "" : "; ") + std::string("bytes ") + std::to_string(range.offset) +
                "-" + std::to_string(range.offset + range.length - 1) +
                " could not be read and are zeros";
    }
    if (!copy.note.empty()) {
        text += (text.empty() ? "" : "; ") + copy.note;
    }
    return text;
}
