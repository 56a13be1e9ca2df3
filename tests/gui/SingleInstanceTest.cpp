#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <filesystem>

#include "tests/support/TestSupport.h"

// Runs the real program, on the offscreen platform, with its own runtime folder so that the
// lock never meets a copy the developer is running.
namespace {

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::permissions(m_runtime.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.Path()));
    }

    void Start(QProcess& process) const {
        process.setProcessEnvironment(m_environment);
        process.start(MAILVANE_EXE, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    [[nodiscard]] QString LockPath() const {
        return QString::fromStdString((m_runtime.Path() / "KESTRELMAILGUARD2023.lock").string());
    }

    // True once the lock file names the process as its owner.
    [[nodiscard]] bool WaitForLockOwner(const QProcess& process) const {
        const QByteArray pid = QByteArray::number(process.processId());
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            QFile lock(LockPath());
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    static void Stop(QProcess& process) {
        process.kill();
        process.waitForFinished(10000);
    }

    testing_support::CTempDir m_runtime;
    QProcessEnvironment m_environment;
};

TEST_F(SingleInstance, ASecondStartIsRefusedWhileTheFirstRuns) {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitForLockOwner(first));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Application is already running."));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy is unaffected";
    Stop(first);
}

TEST_F(SingleInstance, ALockLeftByACrashedRunDoesNotRefuseTheNextStart) {
    QProcess crashed;
    Start(crashed);
    ASSERT_TRUE(WaitForLockOwner(crashed));
    Stop(crashed);
    ASSERT_TRUE(QFile::exists(LockPath())) << "a killed process leaves its lock behind";

    QProcess next;
    Start(next);
    EXPECT_TRUE(WaitForLockOwner(next));
    EXPECT_EQ(next.state(), QProcess::Running);
    Stop(next);
}

}  // namespace
