#include "engine/mailbox/MailboxMessages.h"

#include <cerrno>

bool MailboxMessages::Open(const std::string& path, ProgressSink* progress, std::string& reason) {
    return OpenAndSplit(path, nullptr, 0, progress, reason);
}

bool MailboxMessages::Open(const std::string& path, ByteReader& reader, uint64_t size,
                           ProgressSink* progress, std::string& reason) {
    return OpenAndSplit(path, &reader, size, progress, reason);
}

bool MailboxMessages::OpenAndSplit(const std::string& path, ByteReader* reader, uint64_t size,
                                   ProgressSink* progress, std::string& reason) {
    m_path = path;
    reason = RefusedMailboxReason(path);
    if (!reason.empty()) {
        return false;
    }
    if (::IsMessageFolder(path)) {
        auto folder = std::make_unique<MessageFolderReader>();
        if (!folder->Load(path, reason)) {
            return false;
        }
        m_folder = std::move(folder);
        return true;
    }
    m_file = MailboxSplitter::OpenMailboxFile(path);
    if (!m_file.IsOpen()) {
        reason = OpenFailureText(path, errno);
        return false;
    }
    m_size = FileSize(m_file);
    m_splitter = std::make_unique<MailboxSplitter>(progress);
    const bool split = reader != nullptr ? m_splitter->SplitMailbox(*reader, size)
                                         : m_splitter->SplitMailbox(m_file);
    if (!split && !m_splitter->SplitError().empty()) {
        reason = m_splitter->SplitError();
        return false;
    }
    return true;
}

const std::vector<MessageSpan>& MailboxMessages::Spans() const {
    static const std::vector<MessageSpan> kNone;
    if (m_folder) {
        return m_folder->Spans();
    }
    return m_splitter ? m_splitter->Spans() : kNone;
}

std::string MailboxMessages::MessagePath(size_t index) const {
    if (m_folder && index < m_folder->Files().size()) {
        return m_folder->Files()[index].path;
    }
    return m_folder ? std::string() : m_path;
}

const std::vector<ByteRange>& MailboxMessages::Damage() const {
    static const std::vector<ByteRange> kNone;
    return m_splitter ? m_splitter->Damage() : kNone;
}

std::string MailboxMessages::DamageText() const {
    return m_splitter && !m_splitter->Damage().empty() ? m_splitter->DamageText() : std::string();
}

const FileHandle* MailboxMessages::Message(size_t index, MessageSpan& span) {
    m_failure.clear();
    if (index >= Count()) {
        m_failure = "no message " + std::to_string(index + 1);
        return nullptr;
    }
    if (!m_folder) {
        if (!m_file.IsOpen() && !ReopenFile()) {
            return nullptr;
        }
        span = Spans()[index];
        return &m_file;
    }
    const std::string& path = m_folder->Files()[index].path;
    m_messageFile = OpenFile(path, OpenKind::Raw);
    if (!m_messageFile.IsOpen()) {
        m_failure = OpenFailureText(path, errno);
        return nullptr;
    }
    span = {0, FileSize(m_messageFile)};
    return &m_messageFile;
}

std::string MailboxMessages::SplitError() const {
    return m_splitter ? m_splitter->SplitError() : std::string();
}

void MailboxMessages::ReleaseFile() {
    if (m_splitter) {
        m_file = FileHandle();
    }
}

bool MailboxMessages::ReopenFile() {
    FileHandle file = MailboxSplitter::OpenMailboxFile(m_path);
    if (!file.IsOpen()) {
        m_failure = OpenFailureText(m_path, errno);
        return false;
    }
    // The spans describe the file as it was split; one that changed size meanwhile is another.
    if (FileSize(file) != m_size) {
        m_failure = m_path + " changed since it was read; open it again";
        return false;
    }
    m_file = std::move(file);
    return true;
}
