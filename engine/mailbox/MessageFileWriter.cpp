#include "engine/mailbox/MessageFileWriter.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>

CPosixMessageFileWriter::~CPosixMessageFileWriter() {
    Close();
}

bool CPosixMessageFileWriter::Create(const std::string& path) {
    Close();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    return m_fd >= 0;
}

bool CPosixMessageFileWriter::Write(const std::byte* data, size_t size) {
    if (m_fd < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // ENOSPC, EIO, ...
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CPosixMessageFileWriter::Close() {
    if (m_fd < 0) {
        return true;
    }
    // A delayed write error (a network file system, a full quota) shows up here.
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

int64_t CPosixMessageFileWriter::CopyFromFile(int source, uint64_t offset, size_t size) {
    if (m_fd < 0 || offset > static_cast<uint64_t>(INT64_MAX)) {
        return -1;
    }
    // sendfile copies page-cache pages straight into the new file: one copy fewer than a read
    // and a write, which is what keeps the export near a single pass over the mailbox.
    auto position = static_cast<off_t>(offset);
    ssize_t n = 0;
    do {
        n = ::sendfile(m_fd, source, &position, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
