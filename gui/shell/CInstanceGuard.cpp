#include "gui/shell/CInstanceGuard.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString CInstanceGuard::LockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("%1.lock").arg(kName));
}

CInstanceGuard::~CInstanceGuard() {
#ifdef Q_OS_WIN
    if (m_mutex != nullptr) {
        ::CloseHandle(m_mutex);
    }
#endif
}

CInstanceGuard::Result CInstanceGuard::Acquire() {
#ifdef Q_OS_WIN
    const std::wstring name = L"Local\\" + QString::fromLatin1(kName).toStdWString();
    m_mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (m_mutex == nullptr) {
        return Result::Failed;
    }
    return ::GetLastError() == ERROR_ALREADY_EXISTS ? Result::AlreadyRunning : Result::Acquired;
#else
    m_lock = std::make_unique<QLockFile>(LockPath());
    // Only a dead owner makes the lock stale: a first copy that has run for hours keeps it.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        return Result::Acquired;
    }
    return m_lock->error() == QLockFile::LockFailedError ? Result::AlreadyRunning : Result::Failed;
#endif
}
