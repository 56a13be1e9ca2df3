#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/drives/SaveFoundFiles.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "tests/support/TestSupport.h"

using testing_support::CMemoryReader;
using testing_support::CTempDir;
using testing_support::ReadFile;

namespace {

// 64 KiB of bytes that differ from their neighbours, so that a shifted copy shows.
std::string Drive() {
    std::string bytes(65536, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

// Writes real files, and can refuse to create, fail after a number of bytes (a full disk) or
// fail its close.
class CFaultyWriter final : public MessageFileWriter {
public:
    bool failCreate = false;
    bool failClose = false;
    size_t bytesBeforeFull = SIZE_MAX;

    bool Create(const std::string& path) override {
        m_written = 0;
        return !failCreate && m_real.Create(path);
    }
    bool Write(const std::byte* data, size_t size) override {
        const size_t room = bytesBeforeFull - std::min(bytesBeforeFull, m_written);
        const size_t now = std::min(room, size);
        m_written += now;
        return m_real.Write(data, now) && now == size;
    }
    bool Close() override { return m_real.Close() && !failClose; }
    void Heal() {
        failCreate = false;
        failClose = false;
        bytesBeforeFull = SIZE_MAX;
    }

private:
    DiskMessageFileWriter m_real;
    size_t m_written = 0;
};

struct Saved {
    std::string path;
    bool ok;
};

std::vector<Saved> Save(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                        const std::string& folder, MessageFileWriter& writer) {
    std::vector<Saved> saved;
    SaveFoundFiles(drive, files, folder, writer, [&](const std::string& path, bool ok) {
        saved.push_back({path, ok});
    });
    return saved;
}

TEST(SaveFoundFilesTest, TickedHitsAreNumberedAsListedAndCopiedByteForByte) {
    CFoundFileList found;
    found.Start();
    const FoundFile hits[] = {{512, 2048, 1}, {4096, 100, 0}, {8192, 40000, 1}};
    for (const FoundFile& hit : hits) {
        *found.Current() = hit;
        found.Commit();
    }
    const std::vector<FoundFileToSave> ticked = TickedFoundFiles(found);
    ASSERT_EQ(ticked.size(), 2U);
    EXPECT_EQ(ticked[0].number, 1);
    EXPECT_EQ(ticked[1].number, 3);
    found.Release();
    found.ResetCount();

    CTempDir dir;
    const std::string folder = BuildFoundFilesFolder(dir.Path().string() + "/", [] {
        return ClockTime{9, 5, 7};
    });
    EXPECT_EQ(folder, dir.Path().string() + "/Brivane_Recovered_DBX_Files_9_5_7");
    const std::string drive = Drive();
    CMemoryReader reader(drive, 7);  // a reader that hands out a few bytes per call
    DiskMessageFileWriter writer;
    const std::vector<Saved> saved = Save(reader, ticked, folder, writer);
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved[0].path, folder + "/File#1.dbx");
    EXPECT_EQ(saved[1].path, folder + "/File#3.dbx");
    EXPECT_TRUE(saved[0].ok && saved[1].ok);
    EXPECT_EQ(ReadFile(saved[0].path), drive.substr(512, 2048));
    EXPECT_EQ(ReadFile(saved[1].path), drive.substr(8192, 40000));
}

// Each fault makes its own file "Fail"; the file after it is still saved.
struct FaultCase {
    const char* name;
    FoundFile file;
    bool failClose = false;
    size_t bytesBeforeFull = SIZE_MAX;
    bool failRead = false;
};

class SaveFoundFilesFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(SaveFoundFilesFaultTest, TheFaultyFileFailsAndTheNextIsSaved) {
    const FaultCase& fault = GetParam();
    const std::string drive = Drive();
    CMemoryReader reader(drive);
    if (fault.failRead) {
        reader.FailRange(1000, 1001);
    }
    CFaultyWriter writer;
    writer.failClose = fault.failClose;
    writer.bytesBeforeFull = fault.bytesBeforeFull;
    CTempDir dir;
    const std::string folder = dir.Path().string() + "/out";
    std::vector<Saved> saved;
    // The faulty file is written first; the writer is made sound again for the second.
    const bool all = SaveFoundFiles(reader, {{1, fault.file}, {2, {0, 300, 1}}}, folder, writer,
                                    [&](const std::string& path, bool ok) {
                                        saved.push_back({path, ok});
                                        writer.Heal();
                                        reader.FailRange(UINT64_MAX, UINT64_MAX);
                                    });
    EXPECT_FALSE(all);
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_FALSE(saved[0].ok);
    EXPECT_TRUE(saved[1].ok);
    EXPECT_EQ(ReadFile(saved[1].path), drive.substr(0, 300));
}

const FaultCase kFaults[] = {
    {"ReadFailsInsideTheFile", {512, 2048, 1}, false, SIZE_MAX, true},
    {"DriveEndsBeforeTheLength", {65000, 2048, 1}, false, SIZE_MAX, false},
    {"DiskFullWhileWriting", {512, 2048, 1}, false, 1000, false},
    {"CloseReportsAnError", {512, 2048, 1}, true, SIZE_MAX, false},
};
INSTANTIATE_TEST_SUITE_P(Faults, SaveFoundFilesFaultTest, testing::ValuesIn(kFaults),
                         testing_support::RowName());

TEST(SaveFoundFilesTest, AFileThatCannotBeCreatedFails) {
    const std::string drive = Drive();
    CMemoryReader reader(drive);
    CFaultyWriter writer;
    writer.failCreate = true;
    CTempDir dir;
    const std::vector<Saved> saved =
        Save(reader, {{4, {0, 10, 1}}}, dir.Path().string() + "/out", writer);
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(saved[0].ok);
}

// From an image file by name: the image is only read, even when a target path is the image.
TEST(SaveFoundFilesTest, TheScannedDriveIsOnlyRead) {
    CTempDir dir;
    const std::string drive = Drive();
    const std::string folder = dir.Path().string() + "/out";
    const std::string image = dir.Write("out/File#2.dbx", drive).string();
    std::vector<Saved> saved;
    const bool all = SaveFoundFiles(image, {{1, {100, 5000, 1}}, {2, {0, 10, 1}}}, folder,
                                    [&](const std::string& path, bool ok) {
                                        saved.push_back({path, ok});
                                    });
    EXPECT_FALSE(all);
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_TRUE(saved[0].ok);
    EXPECT_EQ(ReadFile(saved[0].path), drive.substr(100, 5000));
    EXPECT_FALSE(saved[1].ok);
    EXPECT_EQ(ReadFile(image), drive);

    // The image under another name (a hard link) is the image too.
    const std::string other = dir.Path().string() + "/other";
    std::filesystem::create_directories(other);
    std::filesystem::create_hard_link(image, other + "/File#1.dbx");
    saved.clear();
    EXPECT_FALSE(
        SaveFoundFiles(image, {{1, {0, 10, 1}}}, other, [&](const std::string& path, bool ok) {
            saved.push_back({path, ok});
        }));
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(saved[0].ok);
    EXPECT_EQ(ReadFile(image), drive);

    saved.clear();
    EXPECT_FALSE(SaveFoundFiles(dir.Path().string() + "/missing.img", {{1, {0, 10, 1}}}, folder,
                                [&](const std::string& path, bool ok) {
                                    saved.push_back({path, ok});
                                }));
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(saved[0].ok);
}

}  // namespace
