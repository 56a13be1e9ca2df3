#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
    bool CreateIn(const OutputFolder& folder, const std::string& name) override {
        m_written = 0;
        return !failCreate && m_real.CreateIn(folder, name);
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
    std::string reason;
};

std::vector<Saved> Save(ByteReader& drive, const std::vector<FoundFileToSave>& files,
                        const std::string& folder, MessageFileWriter& writer) {
    std::vector<Saved> saved;
    (void)SaveFoundFiles(drive, files, folder, writer,
                         [&](const std::string& path, bool ok, const std::string& reason) {
                             saved.push_back({path, ok, reason});
                         });
    return saved;
}

std::vector<Saved> SaveFromImage(const std::string& image,
                                 const std::vector<FoundFileToSave>& files,
                                 const std::string& folder,
                                 FoundFilesSaveResult* result = nullptr) {
    std::vector<Saved> saved;
    FoundFilesSaveResult done = SaveFoundFiles(
        image, files, folder, [&](const std::string& path, bool ok, const std::string& reason) {
            saved.push_back({path, ok, reason});
        });
    if (result != nullptr) {
        *result = done;
    }
    return saved;
}

TEST(SaveFoundFilesTest, TickedHitsAreNumberedAsListedAndCopiedByteForByte) {
    const FoundFile hits[] = {{512, 2048, 1}, {4096, 100, 0}, {8192, 40000, 1}};
    const std::vector<FoundFileToSave> ticked = TickedFoundFiles(hits);
    ASSERT_EQ(ticked.size(), 2U);
    EXPECT_EQ(ticked[0].number, 1);
    EXPECT_EQ(ticked[1].number, 3);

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
    EXPECT_FALSE(std::filesystem::exists(folder + "/File#1.dbx.part"));
    EXPECT_EQ(saved[0].path, folder + "/File#1.dbx");
    EXPECT_EQ(saved[1].path, folder + "/File#3.dbx");
    EXPECT_TRUE(saved[0].ok && saved[1].ok);
    EXPECT_EQ(ReadFile(saved[0].path), drive.substr(512, 2048));
    EXPECT_EQ(ReadFile(saved[1].path), drive.substr(8192, 40000));
}

// Each fault makes its own file "Fail"; the file after it is still saved. A file that is not
// whole never carries the final name; a sector that cannot be read is zeros, and named.
struct FaultCase {
    const char* name;
    FoundFile file;
    bool failClose = false;
    size_t bytesBeforeFull = SIZE_MAX;
    bool failRead = false;
    const char* keptAs;  // the name the faulty file is left under
    const char* reason;  // a piece of the reason given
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
    const FoundFilesSaveResult result =
        SaveFoundFiles(reader, {{1, fault.file}, {2, {0, 300, 1}}}, folder, writer,
                       [&](const std::string& path, bool ok, const std::string& reason) {
                           saved.push_back({path, ok, reason});
                           writer.Heal();
                           reader.FailRange(UINT64_MAX, UINT64_MAX);
                       });
    EXPECT_FALSE(result.allSaved);
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_FALSE(saved[0].ok);
    EXPECT_EQ(saved[0].path, folder + "/" + fault.keptAs);
    EXPECT_NE(saved[0].reason.find(fault.reason), std::string::npos) << saved[0].reason;
    EXPECT_TRUE(saved[1].ok);
    EXPECT_EQ(ReadFile(saved[1].path), drive.substr(0, 300));
    if (fault.failRead) {
        // The sector 512..1023 of the drive held the failing byte: zeros, the rest kept.
        std::string expected = drive.substr(512, static_cast<size_t>(fault.file.length));
        std::fill_n(expected.begin(), 512, '\0');
        EXPECT_EQ(ReadFile(saved[0].path), expected);
    }
}

const FaultCase kFaults[] = {
    {"ReadFailsInsideTheFile",
     {512, 2048, 1},
     false,
     SIZE_MAX,
     true,
     "File#1.dbx",
     "bytes 512-1023 could not be read and are zeros"},
    {"NoSectorOfTheFileReadable",
     {512, 512, 1},
     false,
     SIZE_MAX,
     true,
     "File#1.dbx.part",
     "not one byte could be read"},
    {"DriveEndsBeforeTheLength",
     {65000, 2048, 1},
     false,
     SIZE_MAX,
     false,
     "File#1.dbx.part",
     "the source ended"},
    {"DiskFullWhileWriting", {512, 2048, 1}, false, 1000, false, "File#1.dbx.part", "cannot write"},
    {"CloseReportsAnError",
     {512, 2048, 1},
     true,
     SIZE_MAX,
     false,
     "File#1.dbx.part",
     "cannot write"},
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

// What was there before is never written through: an existing folder of the same name (an
// earlier save in the same second), a link planted at that name, a file that is the image.
TEST(SaveFoundFilesTest, ANewFolderEveryTimeAndNothingWrittenThrough) {
    CTempDir dir;
    const std::string drive = Drive();
    const std::string image = dir.Write("disk.img", drive).string();
    const std::string folder = BuildFoundFilesFolder(dir.Path().string(), [] {
        return ClockTime{9, 5, 7};
    });

    const std::vector<Saved> first = SaveFromImage(image, {{1, {100, 5000, 1}}}, folder);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_TRUE(first[0].ok);
    EXPECT_EQ(first[0].path, folder + "/File#1.dbx");

    // The same second again: a folder of its own, the first save's file untouched.
    FoundFilesSaveResult second;
    const std::vector<Saved> again = SaveFromImage(image, {{1, {0, 10, 1}}}, folder, &second);
    EXPECT_EQ(second.folder, folder + "_2");
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(again[0].path, folder + "_2/File#1.dbx");
    EXPECT_EQ(ReadFile(first[0].path), drive.substr(100, 5000));
    EXPECT_EQ(ReadFile(again[0].path), drive.substr(0, 10));

#ifndef _WIN32
    // A link planted at the next name, into a folder holding a link to the image itself.
    const std::filesystem::path elsewhere = dir.Path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(image, elsewhere / "File#1.dbx");
    std::filesystem::create_directory_symlink(elsewhere, folder + "_3");
    FoundFilesSaveResult third;
    const std::vector<Saved> linked = SaveFromImage(image, {{1, {0, 10, 1}}}, folder, &third);
    EXPECT_EQ(third.folder, folder + "_4");
    ASSERT_EQ(linked.size(), 1U);
    EXPECT_TRUE(linked[0].ok);
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere / "File#1.dbx"));
#endif
    EXPECT_EQ(ReadFile(image), drive);

    const std::vector<Saved> missing =
        SaveFromImage(dir.Path().string() + "/missing.img", {{1, {0, 10, 1}}}, folder);
    ASSERT_EQ(missing.size(), 1U);
    EXPECT_FALSE(missing[0].ok);
    EXPECT_NE(missing[0].reason.find("missing.img"), std::string::npos);
}

#ifndef _WIN32
// A destination on a file system mounted from the scanned image is refused before anything is
// made. Needs a loop mount (root): skipped with the reason where the sandbox has none.
TEST(SaveFoundFilesTest, ADestinationInsideTheScannedImageIsRefused) {
    CTempDir dir;
    const std::string image = (dir.Path() / "disk.img").string();
    const std::string mount = (dir.Path() / "mnt").string();
    std::filesystem::create_directories(mount);
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.ext4 -q '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mount +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "cannot make and loop-mount an ext4 image here (needs mkfs.ext4, root "
                        "and a loop device)";
    }
    FoundFilesSaveResult result;
    const std::vector<Saved> saved =
        SaveFromImage(image, {{1, {0, 4096, 1}}}, mount + "/Recovered", &result);
    const bool leftEmpty = !std::filesystem::exists(mount + "/Recovered");
    (void)std::system(("umount '" + mount + "'").c_str());
    EXPECT_TRUE(result.folder.empty());
    EXPECT_NE(result.error.find("lies on the scanned drive"), std::string::npos) << result.error;
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(saved[0].ok);
    // (The mount itself writes to the image; nothing of the save reached it.)
    EXPECT_TRUE(leftEmpty);
}
#endif

}  // namespace
