#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/indexes/RebuiltMessage.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MailboxRef.h"

// A mailbox the recovery page opened: what the tree named, and the engine's opened mailbox (an
// mbox file held open from its split on, so the list and every preview read the one file that
// was split). Opened once per click by MailboxRunJob, then shared by the page, the list job and
// the previews as a std::shared_ptr; the last holder closes it.
//
// Any thread: the engine's mailbox is used from one thread at a time, which With ensures.
class OpenedMailbox {
public:
    explicit OpenedMailbox(MailboxRef ref) : m_ref(std::move(ref)) {}
    OpenedMailbox(const OpenedMailbox&) = delete;
    OpenedMailbox& operator=(const OpenedMailbox&) = delete;

    [[nodiscard]] const MailboxRef& Ref() const { return m_ref; }

    // Runs read(MailboxMessages&) under the mailbox's lock and returns what it returns.
    template <typename Read>
    decltype(auto) With(Read&& read) {
        std::lock_guard guard(m_lock);
        return std::forward<Read>(read)(m_messages);
    }

    // A message the mailbox lost and Thunderbird's search database still holds the text of,
    // listed as the row numbered index: its preview and its save read the rebuilt message.
    void AddRebuilt(size_t index, SearchIndexedMessage message) {
        std::lock_guard guard(m_rebuiltLock);
        m_rebuilt.insert_or_assign(index, std::move(message));
    }
    // The rebuilt message of row index as .eml bytes (marked X-Mailvane-Rebuilt); empty when
    // the row is not rebuilt.
    [[nodiscard]] std::optional<std::string> RebuiltBytes(size_t index) {
        std::lock_guard guard(m_rebuiltLock);
        const auto found = m_rebuilt.find(index);
        return found == m_rebuilt.end() ? std::nullopt
                                        : std::optional(RebuildMessage(found->second));
    }

private:
    const MailboxRef m_ref;
    std::mutex m_lock;
    MailboxMessages m_messages;
    std::mutex m_rebuiltLock;
    std::map<size_t, SearchIndexedMessage> m_rebuilt;
};
