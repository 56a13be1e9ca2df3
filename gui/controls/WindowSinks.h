#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Sinks.h"
#include "engine/drives/CFoundFileList.h"
#include "engine/profiles/CMailboxSearch.h"
#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"

// The engine's typed reports handed on to a window as the application messages it already
// handles (synchronous sends, see MessageTarget). Each adapter lives as long as the work it
// reports on; the target may be null (then only the stop request is answered).

// OnProgress(p) becomes Send(code, p, 0).
class WindowProgressSink final : public ProgressSink {
public:
    explicit WindowProgressSink(MessageTarget* target, int code = WM_APP_PROGRESS,
                                std::function<bool()> stopRequested = {})
        : m_target(target), m_code(code), m_stopRequested(std::move(stopRequested)) {}
    void OnProgress(int percent) override {
        if (m_target != nullptr) {
            m_target->Send(m_code, static_cast<uintptr_t>(percent), 0);
        }
    }
    [[nodiscard]] bool StopRequested() const override {
        return m_stopRequested && m_stopRequested();
    }

private:
    MessageTarget* m_target;
    int m_code;
    std::function<bool()> m_stopRequested;
};

// The drive scan: WM_APP_FILE_FOUND (wParam: the found count's address, lParam: the hit) and
// WM_APP_SCAN_PROGRESS (wParam: percent); stops when stop is raised.
class WindowScanSink final : public ScanSink {
public:
    WindowScanSink(MessageTarget* target, const CFoundFileList& found,
                   const std::atomic<bool>& stop)
        : m_target(target), m_found(found), m_stop(stop) {}
    void OnProgress(int percent) override {
        if (m_target != nullptr) {
            m_target->Send(WM_APP_SCAN_PROGRESS, static_cast<uintptr_t>(percent), 0);
        }
    }
    void OnFound(const FoundFile& hit) override {
        if (m_target != nullptr) {
            m_target->Send(WM_APP_FILE_FOUND, reinterpret_cast<uintptr_t>(m_found.CountAddress()),
                           reinterpret_cast<intptr_t>(&hit));
        }
    }
    [[nodiscard]] bool StopRequested() const override {
        return m_stop.load(std::memory_order_relaxed);
    }

private:
    MessageTarget* m_target;
    const CFoundFileList& m_found;
    const std::atomic<bool>& m_stop;
};

// The file search: WM_APP_FIND_FOLDER (wParam: the folder's UTF-8 text) and WM_APP_FIND_ROW
// (wParam: the FindHit), each valid during the send.
class WindowSearchSink final : public SearchSink {
public:
    explicit WindowSearchSink(MessageTarget* target) : m_target(target) {}
    void OnFolder(const std::string& folder) override {
        if (m_target != nullptr) {
            m_target->Send(WM_APP_FIND_FOLDER, reinterpret_cast<uintptr_t>(folder.c_str()), 0);
        }
    }
    void OnHit(const FindHit& hit) override {
        if (m_target != nullptr) {
            m_target->Send(WM_APP_FIND_ROW, reinterpret_cast<uintptr_t>(&hit), 0);
        }
    }

private:
    MessageTarget* m_target;
};
