#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/ByteReader.h"
#include "engine/base/Sinks.h"
#include "engine/mailbox/MessageFileWriter.h"

namespace testing_support {

// Names each row of a parameterised table after its `name` member.
struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    // Writes bytes to a file below the folder (creating parent folders); returns its path.
    std::filesystem::path Write(const std::string& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// What a test says when it skips because the system cannot make symbolic links: wine cannot,
// and Windows needs developer mode or an administrator for them.
inline constexpr const char* kNoSymlinks =
    "symbolic links cannot be made here (wine has none; Windows needs developer mode)";
// Makes a symbolic link at link naming target (a folder link when folder is true); false when
// the system cannot make one. Tests that need links skip when this fails.
bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link,
                 bool folder = false);

// Holds a mailbox the way a running mail program does, so that the engine's exclusive open
// finds it in use: on Windows an open for writing (Thunderbird writes its mailboxes in place;
// readers and writers are shared, the most a writer can allow); on POSIX, where writers take
// no share mode, the engine's own exclusive open (a flock) as a second Mailvane would.
class CMailProgramHold {
public:
    explicit CMailProgramHold(const std::filesystem::path& path);
    ~CMailProgramHold();
    CMailProgramHold(const CMailProgramHold&) = delete;
    CMailProgramHold& operator=(const CMailProgramHold&) = delete;

    [[nodiscard]] bool IsHeld() const { return m_native != -1; }
    void Release();

private:
    std::intptr_t m_native = -1;
};

// Sets the size of the file at path, growing it sparse where the file system allows (a hole
// that takes no space); false when it cannot.
bool ResizeSparse(const std::filesystem::path& path, uint64_t size);

// The file name of a program built here: "name" on POSIX, "name.exe" on Windows.
std::string ProgramFileName(const std::string& name);

// Path of a committed fixture under tests/data.
std::filesystem::path FixturePath(const std::string& relative);
// Path of a file in the shared corpus, an extra beside the checkout that may be absent.
std::filesystem::path CorpusPath(const std::string& relative);
bool HasCorpus();
// The folders of real mail to sweep: the committed fixtures, then the shared corpus when present.
// Both hold expected-spans.tsv and the mbox/ and eml/ folders it lists.
std::vector<std::filesystem::path> MailDataRoots();
// Names the rows of a table over MailDataRoots(): "Fixtures", then "SharedCorpus".
std::string MailDataRootName(const testing::TestParamInfo<std::filesystem::path>& row);
std::string ReadFile(const std::filesystem::path& path);

// Serves a string, at most chunk bytes per call; fails reads that touch [failFrom, failTo).
class CMemoryReader final : public ByteReader {
public:
    explicit CMemoryReader(std::string data, size_t chunk = SIZE_MAX)
        : m_data(std::move(data)), m_chunk(chunk) {}
    void FailRange(uint64_t from, uint64_t to) { m_failFrom = from, m_failTo = to; }
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override;
    [[nodiscard]] uint64_t Size() const { return m_data.size(); }

private:
    std::string m_data;
    size_t m_chunk;
    uint64_t m_failFrom = UINT64_MAX;
    uint64_t m_failTo = UINT64_MAX;
};

// Records every progress report, and may run a hook on each; answers StopRequested with stop.
class CProgressRecorder final : public ProgressSink {
public:
    void OnProgress(int percent) override {
        percents.push_back(percent);
        if (onProgress) {
            onProgress(percent);
        }
    }
    [[nodiscard]] bool StopRequested() const override { return stop; }

    std::vector<int> percents;
    std::function<void(int)> onProgress;
    bool stop = false;
};

// Writes through to the disk until a budget of bytes is spent, then fails like a full disk.
class CFullDiskWriter final : public MessageFileWriter {
public:
    // unnamedFirst: files are made without a name first, as the exports' own writer does.
    explicit CFullDiskWriter(size_t budget, bool unnamedFirst = false)
        : m_file(unnamedFirst), m_budget(budget) {}
    bool Create(const std::string& path) override { return m_file.Create(path); }
    bool CreateIn(const OutputFolder& folder, const std::string& name) override {
        return m_file.CreateIn(folder, name);
    }
    bool Write(const std::byte* data, size_t size) override {
        const size_t n = std::min(size, m_budget);
        m_budget -= n;
        if (!m_file.Write(data, n) || n != size) {
            errno = ENOSPC;
            return false;
        }
        return true;
    }
    bool Sync() override { return m_file.Sync(); }
    bool Identity(FileIdentity& identity) const override { return m_file.Identity(identity); }
    bool Close() override { return m_file.Close(); }
    std::optional<OutputFile> TakeUnnamed() override { return m_file.TakeUnnamed(); }

private:
    DiskMessageFileWriter m_file;
    size_t m_budget;
};

}  // namespace testing_support
