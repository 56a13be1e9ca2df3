#include "engine/drives/RecoveredFileCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Directory.h"

namespace {

constexpr size_t kCopyBlock = size_t{1} << 20;
constexpr uint64_t kSector = 512;
constexpr const char* kPart = ".part";

// Fills into from offset; after a failure, sector by sector, zero-filling and recording the
// sectors that still fail. The count filled (fewer only at the end of the source).
size_t ReadWithRetry(ByteReader& source, uint64_t offset, std::byte* into, size_t size,
                     std::vector<ByteRange>& unreadable, bool& anyRead) {
    size_t done = 0;
    bool failed = false;
    while (done < size && !failed) {
        const int64_t n = source.ReadAt(offset + done, {into + done, size - done});
        if (n < 0) {
            failed = true;
        } else if (n == 0) {
            return done;
        } else {
            done += static_cast<size_t>(n);
            anyRead = true;
        }
    }
    while (done < size) {
        const uint64_t at = offset + done;
        const auto piece =
            static_cast<size_t>(std::min<uint64_t>(kSector - at % kSector, size - done));
        size_t got = 0;
        bool bad = false;
        while (got < piece) {
            const int64_t n = source.ReadAt(at + got, {into + done + got, piece - got});
            if (n < 0) {
                bad = true;
                break;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (bad) {
            std::memset(into + done, 0, piece);
            if (!unreadable.empty() && unreadable.back().offset + unreadable.back().length == at) {
                unreadable.back().length += piece;
            } else {
                unreadable.push_back({at, piece});
            }
            done += piece;
            continue;
        }
        anyRead = anyRead || got > 0;
        done += got;
        if (got < piece) {
            break;
        }
    }
    return done;
}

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
    bool anyRead = length == 0;
    uint64_t done = 0;
    copy.end = RecoveredFileCopy::End::Whole;
    while (done < length) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
        const size_t got =
            ReadWithRetry(source, offset + done, buffer.data(), want, copy.unreadable, anyRead);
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
