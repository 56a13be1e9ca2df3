#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second copy of the program from starting: a lock file named after
// "KESTRELMAILGUARD2023" in the user's runtime folder (the temporary folder when there is none),
// held for the life of the process. A lock left by a run that crashed belongs to a dead
// process and is taken over. On Windows it is the named mutex of that name in the session's
// namespace, which the system frees when its owner ends however it ends.
class CInstanceGuard {
public:
    CInstanceGuard() = default;
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;
    ~CInstanceGuard();

    enum class Result { Acquired, AlreadyRunning, Failed };

    static constexpr const char* kName = "KESTRELMAILGUARD2023";

    [[nodiscard]] Result Acquire();
    [[nodiscard]] static QString LockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;  // a HANDLE
#endif
};
