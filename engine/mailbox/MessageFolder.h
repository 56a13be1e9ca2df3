#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"
#include "engine/platform/FileIo.h"

// The two shapes a Thunderbird folder's mail can take on disk, and what is no mailbox at all.
//
// An mbox file holds every message of a folder, one after another. A message folder (the
// one-file-per-message store) is a directory holding cur/ (or new/) with one regular file per
// message. Thunderbird writes a message into tmp/ and moves it to cur/ when it is whole, so a
// crash leaves it in tmp/: those are read too, after cur/ and new/, marked possibly incomplete.
// Index files (Inbox.msf) hold only headers and are never mailboxes, nor are files whose first
// bytes show they are no mail (NotMailCheck.h).

// True for a Thunderbird index file name: it ends in ".msf" (any case).
[[nodiscard]] bool IsIndexFileName(std::string_view name);
// Why path cannot be opened as a mailbox: the index-file text for an index file, the reason of
// NotMailReasonOfFile for a file that is not mail ("not a mailbox: the file looks like a JPEG
// image"), empty otherwise.
[[nodiscard]] std::string RefusedMailboxReason(const std::string& path);

// True when path is a directory holding a cur/ or a new/ directory: a folder of the
// one-file-per-message store.
[[nodiscard]] bool IsMessageFolder(const std::string& path);

// One message file of a message folder.
struct MessageFile {
    std::string name;  // the file's name in its sub-folder
    std::string path;  // its full path
    // It lies in tmp/: Thunderbird had not finished writing it, or had not moved it yet.
    bool possiblyIncomplete = false;
};

// The regular files of path/cur/, then path/new/, then path/tmp/ (possiblyIncomplete), each in
// name order with runs of digits compared as numbers ("9" before "10"); links to regular files
// count, everything else is left out. A missing sub-folder holds nothing; false (errno set) when
// none of the three can be listed.
[[nodiscard]] bool ListMessageFiles(const std::string& path, std::vector<MessageFile>& files);

// Name order with runs of digits compared as numbers; ties between equal numbers ("01", "1")
// fall back to plain byte order so the order is total.
[[nodiscard]] bool MessageFileNameLess(std::string_view a, std::string_view b);

// The messages of a message folder laid end to end, so that the list, the preview and the
// export read them exactly as they read an mbox file's spans: message i is span i of the
// concatenation, and ReadAt serves each span from its own file.
//
// Calling order: Load once, then read Spans and ReadAt (one thread at a time); Failures names
// every file that could not be opened or read so far. The spans of possibly incomplete messages
// (tmp/) are marked damaged. A file that cannot be opened when loaded
// gets a span of one byte, so that every reader tries it and fails on it rather than taking it
// for an empty message.
class MessageFolderReader final : public ByteReader {
public:
    // Opens one message file (test seam); an empty handle with errno set on failure.
    using Opener = std::function<FileHandle(const std::string& path)>;

    explicit MessageFolderReader(Opener open = {});

    // Lists path/cur/, new/ and tmp/; false (with the reason) when none can be listed.
    [[nodiscard]] bool Load(const std::string& path, std::string& reason);
    [[nodiscard]] const std::vector<MessageSpan>& Spans() const { return m_spans; }
    [[nodiscard]] const std::vector<MessageFile>& Files() const { return m_files; }
    // "cannot open <file>: <reason>" or "cannot read <file>: <reason>" for each file that
    // failed, in order, once each.
    [[nodiscard]] const std::vector<std::string>& Failures() const { return m_failures; }

    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override;
    [[nodiscard]] uint64_t FileStartAt(uint64_t offset) const override;

private:
    [[nodiscard]] size_t IndexAt(uint64_t offset) const;
    bool OpenAt(size_t index);
    void NoteFailure(size_t index, const std::string& text);

    Opener m_open;
    std::vector<MessageFile> m_files;
    std::vector<MessageSpan> m_spans;
    std::vector<bool> m_unopenable;  // tried once: every later read fails at once
    std::vector<bool> m_noted;       // named in m_failures
    std::vector<std::string> m_failures;
    FileHandle m_current;
    size_t m_currentIndex = 0;
};
