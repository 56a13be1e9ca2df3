#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>

#include "engine/base/NumberText.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/platform/FileIo.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;

namespace {

struct SizeCase {
    const char* name;
    uint64_t bytes;
    const char* text;
};

// Sizes are rounded, never floored, and carry binary units named as such.
const SizeCase kSizeCases[] = {
    {"Zero", 0, "0 bytes"},
    {"OneByte", 1, "1 byte"},
    {"JustBelowOneKibibyte", 1023, "1023 bytes"},
    {"OneKibibyte", 1024, "1.00 KiB"},
    {"OneAndAHalfKibibytes", 1536, "1.50 KiB"},
    {"RoundsUpToTheNextUnit", (1ULL << 20) - 1, "1.00 MiB"},
    {"LastFigureOfAUnit", 1023ULL * 1024 + 1018, "1023.99 KiB"},
    {"OneAndAHalfMebibytesNotFloored", 3ULL << 19, "1.50 MiB"},
    {"MebibytesRounded", 74113270, "70.68 MiB"},
    {"GibibytesRounded", 69094721536, "64.35 GiB"},
    {"JustBelowFiveGibibytes", (5ULL << 30) - 1, "5.00 GiB"},
    {"Tebibytes", 2000398934016, "1.82 TiB"},
    {"Largest", UINT64_MAX, "16.00 EiB"},
};

class FormatFileSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSizeTest, GivesTheSizeText) {
    EXPECT_EQ(FormatFileSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatFileSizeTest, testing::ValuesIn(kSizeCases),
                         testing_support::RowName());

TEST(OpenFile, ExclusiveOpenFailsWhileAnotherDescriptorHoldsTheFile) {
    CTempDir dir;
    const std::string path = dir.Write("Inbox", "From - a\nx\n").string();
    FileHandle first = OpenFile(path, OpenKind::Exclusive);
    ASSERT_TRUE(first.IsOpen());
    errno = 0;
    FileHandle second = OpenFile(path, OpenKind::Exclusive);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(errno, EBUSY);
    FileHandle raw = OpenFile(path, OpenKind::Raw);
    EXPECT_TRUE(raw.IsOpen()) << "a shared read must still work";
    first = FileHandle();
    EXPECT_TRUE(OpenFile(path, OpenKind::Exclusive).IsOpen());
}

// A running mail program holds its mailbox as a writer; the exclusive open refuses to read a
// file that may change under it, while a shared read still works.
TEST(OpenFile, ExclusiveOpenFailsWhileAMailProgramHoldsTheFile) {
    CTempDir dir;
    const std::string path = dir.Write("Inbox", "From - a\nx\n").string();
    testing_support::CMailProgramHold writer(path);
    ASSERT_TRUE(writer.IsHeld());
    errno = 0;
    EXPECT_FALSE(MailboxSplitter::OpenMailboxFile(path).IsOpen());
    EXPECT_EQ(errno, EBUSY);
    EXPECT_TRUE(OpenFile(path, OpenKind::Raw).IsOpen());
    writer.Release();
    EXPECT_TRUE(MailboxSplitter::OpenMailboxFile(path).IsOpen());
}

TEST(OpenFile, ExclusiveOpenFailsWhileAnotherProcessHoldsTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "fork is POSIX; a share mode or lock on Windows holds alike for any "
                    "process (the test above)";
#else
    CTempDir dir;
    const std::string path = dir.Write("Inbox", "From - a\n").string();
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(MailboxSplitter::OpenMailboxFile(path).IsOpen());
    EXPECT_TRUE(OpenFile(path, OpenKind::Raw).IsOpen());
    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(MailboxSplitter::OpenMailboxFile(path).IsOpen());
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
#endif
}

TEST(OpenFile, MissingFilesAndFoldersFail) {
    CTempDir dir;
    errno = 0;
    EXPECT_FALSE(OpenFile((dir.Path() / "missing").string(), OpenKind::Exclusive).IsOpen());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(OpenFile(dir.Path().string(), OpenKind::Exclusive).IsOpen());
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(OpenFile("", OpenKind::Raw).IsOpen());
}

// A FIFO picked as a mailbox must not make the open wait for a writer: a shared open gives an
// empty file, an exclusive (mailbox) open refuses it as no regular file.
TEST(OpenFile, AFifoNeverWaitsAndIsNoMailbox) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs in the file system are POSIX; Windows has no such file";
#else
    CTempDir dir;
    const std::string path = (dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const OpenKind kind : {OpenKind::Exclusive, OpenKind::Raw}) {
        int error = 0;  // errno belongs to the thread that opened
        auto opened = std::async(std::launch::async, [&] {
            FileHandle file = OpenFile(path, kind);
            error = errno;
            return file;
        });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked open return
            FileHandle blocked = opened.get();
            FAIL() << "the open of a FIFO waited for a writer";
        }
        FileHandle file = opened.get();
        if (kind == OpenKind::Exclusive) {
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(error, kNotRegularFileError);
            continue;
        }
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(FileSize(file), 0u);
    }
#endif
}

TEST(FileIo, SizeSeekAndReadOfAFile) {
    CTempDir dir;
    const std::string path = dir.Write("f", "0123456789").string();
    FileHandle file = OpenFile(path, OpenKind::Raw);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileSize(file), 10u);
    ASSERT_TRUE(SeekFile(file, 7));
    char buffer[8] = {};
    EXPECT_EQ(ReadFileNext(file, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(ReadFileAt(file, 2, buffer, 2), 2);
    EXPECT_EQ(FileSize(FileHandle()), 0u);
}

TEST(SectorSize, ImageFilesAnswer512AndAFailedQueryKeepsTheLastValue) {
    CTempDir dir;
    const std::string path = dir.Write("disk.img", std::string(4096, '\0')).string();
    FileHandle image = OpenFile(path, OpenKind::Raw);
    ASSERT_TRUE(image.IsOpen());
    EXPECT_EQ(SectorSize(image), 512);
#ifndef _WIN32
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const FileHandle pipeEnd(fds[0]);  // closed with the handle
    EXPECT_EQ(SectorSize(pipeEnd), 512) << "a pipe has no geometry";
#endif
    EXPECT_EQ(SectorSize(FileHandle()), 512);
#ifndef _WIN32
    ::close(fds[1]);
#endif
}

// The found-file save writes only where CompareFiles says No: the same file however named (a
// hard link too) is Yes, and a path whose identity cannot be read is Unknown, never No.
TEST(CompareFiles, TellsTheOpenFileFromOthersAndFailsClosed) {
    CTempDir dir;
    const std::filesystem::path image = dir.Write("disk.img", std::string(4096, 'x'));
    const std::filesystem::path other = dir.Write("other", "y");
    std::filesystem::create_hard_link(image, dir.Path() / "alias.img");
    const FileHandle file = OpenFile(image.string(), OpenKind::Raw);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(CompareFiles(file, image.string()), SameFile::Yes);
    EXPECT_EQ(CompareFiles(file, (dir.Path() / "alias.img").string()), SameFile::Yes)
        << "one file by another name (volume serial and file index on Windows)";
    EXPECT_EQ(CompareFiles(file, other.string()), SameFile::No);
    EXPECT_EQ(CompareFiles(file, (dir.Path() / "missing").string()), SameFile::No);
    EXPECT_EQ(CompareFiles(file, (dir.Path() / "no/such/file").string()), SameFile::No);
    EXPECT_EQ(CompareFiles(FileHandle(), other.string()), SameFile::Unknown)
        << "without the source's identity an existing file may be it";
}

TEST(SplitMailboxOnDisk, LeavesTheSourceBytesAndModificationTimeAlone) {
    CTempDir dir;
    const std::string content =
        "From - a\r\nSubject: x\r\n\r\nbody\r\nFrom - b 1:00 2023\r\n\r\nz\r\n";
    const std::string path = dir.Write("Inbox", content).string();
    const auto then = std::filesystem::last_write_time(path) - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(path, then);
    {
        FileHandle file = MailboxSplitter::OpenMailboxFile(path);
        ASSERT_TRUE(file.IsOpen());
        MailboxSplitter splitter(nullptr);
        EXPECT_TRUE(splitter.SplitMailbox(file));
        EXPECT_EQ(splitter.SpanCount(), 2);
    }
    EXPECT_EQ(std::filesystem::last_write_time(path), then);
    EXPECT_EQ(testing_support::ReadFile(path), content);
}

}  // namespace
