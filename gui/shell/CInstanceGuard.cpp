#include "gui/shell/CInstanceGuard.h"

#include <QDir>
#include <QStandardPaths>

QString CInstanceGuard::LockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("%1.lock").arg(kName));
}

CInstanceGuard::Result CInstanceGuard::Acquire() {
    m_lock = std::make_unique<QLockFile>(LockPath());
    // Only a dead owner makes the lock stale: a first copy that has run for hours keeps it.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        return Result::Acquired;
    }
    return m_lock->error() == QLockFile::LockFailedError ? Result::AlreadyRunning : Result::Failed;
}
