#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/drives/CDriveScanEngine.h"
#include "engine/drives/DbxScanner.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kStepBytes = ScanChunkSectors * kSector;

// A drive image of size bytes (zeros) with DBX signatures planted at chosen offsets.
class Image {
public:
    explicit Image(uint64_t size) : m_bytes(size, '\0') {}
    // The signature at offset, with the header's length field (byte 124) set to lengthField.
    Image& Plant(uint64_t offset, uint32_t lengthField = 0) {
        Put(offset, "\xCF\xAD\x12\xFE");
        if (offset + DbxScanner::kLengthFieldOffset + 4 <= m_bytes.size()) {
            for (int i = 0; i < 4; ++i) {
                m_bytes[offset + DbxScanner::kLengthFieldOffset + static_cast<size_t>(i)] =
                    static_cast<char>(lengthField >> (8 * i));
            }
        }
        return *this;
    }
    Image& Put(uint64_t offset, std::string_view bytes) {
        m_bytes.replace(offset, bytes.size(), bytes);
        return *this;
    }
    [[nodiscard]] const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Serves an image; records every read asked of it and fails reads at chosen offsets with a
// chosen errno.
class CScriptedReader final : public ByteReader {
public:
    struct Read {
        uint64_t offset;
        size_t size;
        friend bool operator==(const Read&, const Read&) = default;
    };

    explicit CScriptedReader(std::string bytes) : m_bytes(std::move(bytes)) {}
    void FailAt(uint64_t offset, int error) { m_failures[offset] = error; }
    // Every read that touches [from, to) fails, as an unreadable stretch of a disk does.
    void FailRange(uint64_t from, uint64_t to, int error) { m_ranges.push_back({from, to, error}); }

    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        reads.push_back({offset, into.size()});
        if (const auto failure = m_failures.find(offset); failure != m_failures.end()) {
            errno = failure->second;
            return -1;
        }
        for (const FailedRange& range : m_ranges) {
            if (offset < range.to && offset + into.size() > range.from) {
                errno = range.error;
                return -1;
            }
        }
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const size_t n = std::min(into.size(), static_cast<size_t>(m_bytes.size() - offset));
        std::memcpy(into.data(), m_bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }

    // The reads of whole steps, leaving out the scanner's reads of one sector after a hit.
    [[nodiscard]] size_t StepReads() const {
        return static_cast<size_t>(std::count_if(
            reads.begin(), reads.end(), [](const Read& r) { return r.size == kStepBytes; }));
    }

    std::vector<Read> reads;

private:
    struct FailedRange {
        uint64_t from;
        uint64_t to;
        int error;
    };
    std::string m_bytes;
    std::map<uint64_t, int> m_failures;
    std::vector<FailedRange> m_ranges;
};

struct Hit {
    uint64_t offset;
    uint64_t length;
    friend bool operator==(const Hit&, const Hit&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Hit& hit) {
        return out << "{" << hit.offset << ", " << hit.length << "}";
    }
};

// Records the scan's reports in order: each hit with the list's count when it was reported.
class CScanRecorder final : public ScanSink {
public:
    struct Report {
        const FoundFile* hit = nullptr;  // null for a progress report
        uint64_t countThen = 0;
        int percent = 0;
    };
    explicit CScanRecorder(const CFoundFileList& found) : m_found(found) {}
    void OnProgress(int percent) override { Record({nullptr, 0, percent}); }
    void OnFound(const FoundFile& hit) override { Record({&hit, m_found.Count(), 0}); }
    [[nodiscard]] bool StopRequested() const override { return stop; }
    [[nodiscard]] std::vector<int> Percents() const {
        std::vector<int> out;
        for (const Report& report : reports) {
            if (report.hit == nullptr) {
                out.push_back(report.percent);
            }
        }
        return out;
    }

    std::vector<Report> reports;
    std::function<void(const Report&)> onReport;
    bool stop = false;

private:
    void Record(const Report& report) {
        reports.push_back(report);
        if (onReport) {
            onReport(report);
        }
    }
    const CFoundFileList& m_found;
};

class ScanEngineTest : public testing::Test {
protected:
    // Scans the first size bytes of reader (the whole image by default).
    bool Scan(CScriptedReader& reader, uint64_t size, int* error = nullptr) {
        CDriveScanEngine engine;
        return engine.Scan(reader, kSector, size, found, &recorder, error);
    }

    // The hits as the found-files page saw them; checks that each report points at the
    // record it reports and that the count already includes that record.
    std::vector<Hit> ReportedHits() const {
        std::vector<Hit> hits;
        for (const CScanRecorder::Report& report : recorder.reports) {
            if (report.hit == nullptr) {
                continue;
            }
            EXPECT_EQ(report.countThen, hits.size() + 1);
            const FoundFile* record = report.hit;
            EXPECT_EQ(record, &found.Records().at(hits.size()));
            EXPECT_EQ(record->selected, 0);
            hits.push_back({record->offset, record->length});
        }
        EXPECT_EQ(found.Count(), hits.size());
        // The list ends with the empty record that the next hit would fill.
        EXPECT_EQ(found.Records().size(), hits.size() + 1);
        return hits;
    }

    CFoundFileList found;
    CScanRecorder recorder{found};
};

struct PlacementCase {
    const char* name;
    Image image;
    uint64_t size;  // bytes to scan; 0 for the whole image
    std::vector<Hit> hits;
};

const PlacementCase kPlacementCases[] = {
    {"SignatureAtSectorStart", Image(4 * kSector).Plant(kSector, 1000), 0, {{kSector, 1640}}},
    {"SignatureElsewhereInSector",
     Image(4 * kSector).Plant(kSector + 1).Plant(2 * kSector + 21).Plant(4 * kSector - 4),
     0,
     {}},
    {"BytesInBigEndianOrder", Image(2 * kSector).Put(kSector, "\xFE\x12\xAD\xCF"), 0, {}},
    {"TwoConsecutiveSectors",
     Image(4 * kSector).Plant(kSector, 1).Plant(2 * kSector, 2),
     0,
     {{kSector, 641}, {2 * kSector, 642}}},
    {"FirstAndLastSectorOfDrive",
     Image(3 * kSector).Plant(0, 7).Plant(2 * kSector, 8),
     0,
     {{0, 647}, {2 * kSector, 648}}},
    {"SecondStep",
     Image(kStepBytes + 8 * kSector).Plant(kStepBytes + 5 * kSector, 9),
     0,
     {{kStepBytes + 5 * kSector, 649}}},
    {"PartialLastSectorIsNotRead", Image(2 * kSector + 300).Plant(2 * kSector), 0, {}},
    {"BeyondSelectedSize", Image(4 * kSector).Plant(3 * kSector), 3 * kSector, {}},
    // The header's length field is 32-bit; with the 640 bytes around it the length needs more.
    {"LengthBeyond32Bits", Image(2 * kSector).Plant(0, 0xFFFFFFFF), 0, {{0, 0xFFFFFFFFULL + 640}}},
    // The scan does not skip a found file: a signature inside it is reported as well.
    {"SignatureInsideFoundFile",
     Image(4 * kSector).Plant(0, 4096).Plant(kSector, 1),
     0,
     {{0, 4736}, {kSector, 641}}},
};

class ScanPlacementTest : public ScanEngineTest,
                          public testing::WithParamInterface<PlacementCase> {};

TEST_P(ScanPlacementTest, ReportsSignaturesOnlyAtSectorStarts) {
    const PlacementCase& c = GetParam();
    CScriptedReader reader(c.image.Bytes());
    int error = 0;
    EXPECT_TRUE(Scan(reader, c.size != 0 ? c.size : c.image.Bytes().size(), &error));
    EXPECT_EQ(ReportedHits(), c.hits);
    EXPECT_EQ(error, 0);
}

INSTANTIATE_TEST_SUITE_P(Placements, ScanPlacementTest, testing::ValuesIn(kPlacementCases),
                         testing_support::RowName{});

TEST_F(ScanEngineTest, ReadSizeOfTheReaderDoesNotMatter) {
    Image image(kStepBytes + 4 * kSector + 100);
    image.Plant(0, 1).Plant(kStepBytes - kSector, 2).Plant(kStepBytes + 3 * kSector, 3);
    image.Plant(kStepBytes + 7);
    const std::vector<Hit> expected{
        {0, 641}, {kStepBytes - kSector, 642}, {kStepBytes + 3 * kSector, 643}};
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, SIZE_MAX}) {
        testing_support::CMemoryReader reader(image.Bytes(), chunk);
        recorder.reports.clear();
        CDriveScanEngine engine;
        EXPECT_TRUE(engine.Scan(reader, kSector, reader.Size(), found, &recorder, nullptr));
        EXPECT_EQ(ReportedHits(), expected) << "read size " << chunk;
    }
}

struct StepCase {
    const char* name;
    uint64_t size;
    std::vector<CScriptedReader::Read> reads;
    std::vector<int> percents;
};

const StepCase kStepCases[] = {
    {"SmallerThanOneSector", kSector - 1, {}, {}},
    {"ExactlyOneStep", kStepBytes, {{0, kStepBytes}}, {0}},
    {"PartialLastSectorLeftOut", 2 * kSector + 100, {{0, 2 * kSector}}, {0}},
    {"ShortLastStep",
     kStepBytes + 3 * kSector + 100,
     {{0, kStepBytes}, {kStepBytes, 3 * kSector}},
     {0, kStepBytes * 100 / (kStepBytes + 3 * kSector + 100)}},
    // Percent is the start of each step, so the last message stays below 100.
    {"PercentNeverReaches100",
     4 * kStepBytes,
     {{0, kStepBytes},
      {kStepBytes, kStepBytes},
      {2 * kStepBytes, kStepBytes},
      {3 * kStepBytes, kStepBytes}},
     {0, 25, 50, 75}},
};

class ScanStepTest : public ScanEngineTest, public testing::WithParamInterface<StepCase> {};

TEST_P(ScanStepTest, ReadsWholeSectorsInStepsOf1024) {
    const StepCase& c = GetParam();
    CScriptedReader reader(std::string(c.size, '\0'));
    EXPECT_TRUE(Scan(reader, c.size));
    EXPECT_EQ(reader.reads, c.reads);
    EXPECT_EQ(recorder.Percents(), c.percents);
    EXPECT_EQ(recorder.reports.size(), c.percents.size());
}

INSTANTIATE_TEST_SUITE_P(Steps, ScanStepTest, testing::ValuesIn(kStepCases),
                         testing_support::RowName{});

TEST_F(ScanEngineTest, StopDuringStepEndsAfterCurrentSectorAndStillSendsProgress) {
    Image image(3 * kStepBytes);
    image.Plant(3 * kSector).Plant(4 * kSector).Plant(kStepBytes + kSector);
    CScriptedReader reader(image.Bytes());
    recorder.onReport = [this](const CScanRecorder::Report& report) {
        if (report.hit != nullptr) {
            recorder.stop = true;
        }
    };
    EXPECT_TRUE(Scan(reader, image.Bytes().size()));
    EXPECT_EQ(ReportedHits(), (std::vector<Hit>{{3 * kSector, 640}}));
    EXPECT_EQ(recorder.Percents(), std::vector<int>{0});
    EXPECT_EQ(reader.StepReads(), 1U);
}

TEST_F(ScanEngineTest, StopBeforeStartReadsNothing) {
    CScriptedReader reader(Image(kStepBytes).Plant(0).Bytes());
    recorder.stop = true;
    EXPECT_TRUE(Scan(reader, kStepBytes));
    EXPECT_TRUE(reader.reads.empty());
    EXPECT_TRUE(recorder.reports.empty());
}

struct FailureCase {
    const char* name;
    std::vector<std::pair<int, int>> failingSteps;  // step index, errno
    int steps;
    bool result;
    int error;
    // The whole failing step is unreadable; else only reads that start at its first sector.
    bool wholeStep = false;
};

const FailureCase kFailureCases[] = {
    {"MiddleStepFails", {{1, ENXIO}}, 3, true, ENXIO},
    {"LastStepFails", {{2, ENXIO}}, 3, false, ENXIO},
    {"RunOfFailuresKeepsItsFirstError", {{1, EIO}, {2, ENXIO}}, 3, false, EIO},
    {"LaterRunReplacesEarlierError", {{0, EIO}, {2, ENXIO}}, 4, true, ENXIO},
    {"WholeStepUnreadable", {{1, EIO}}, 3, true, EIO, true},
};

class ScanFailureTest : public ScanEngineTest, public testing::WithParamInterface<FailureCase> {};

// A failed step is read again sector by sector: only the sectors that fail again are lost, and
// the hits in the others are found.
TEST_P(ScanFailureTest, FailedStepIsRetriedSectorBySector) {
    const FailureCase& c = GetParam();
    const auto steps = static_cast<uint64_t>(c.steps);
    // Hits in the first, second and last sector of every step.
    constexpr uint64_t kLast = kStepBytes - kSector;
    Image image(steps * kStepBytes);
    for (uint64_t step = 0; step < steps; ++step) {
        image.Plant(step * kStepBytes)
            .Plant(step * kStepBytes + kSector)
            .Plant(step * kStepBytes + kLast);
    }
    CScriptedReader reader(image.Bytes());
    for (const auto& [step, error] : c.failingSteps) {
        const uint64_t at = static_cast<uint64_t>(step) * kStepBytes;
        if (c.wholeStep) {
            reader.FailRange(at, at + kStepBytes, error);
        } else {
            reader.FailAt(at, error);
        }
    }
    int error = 0;
    EXPECT_EQ(Scan(reader, image.Bytes().size(), &error), c.result);
    EXPECT_EQ(error, c.error);

    std::vector<Hit> hits;
    std::vector<int> percents;
    for (uint64_t step = 0; step < steps; ++step) {
        const bool fails = std::any_of(c.failingSteps.begin(), c.failingSteps.end(),
                                       [&](const auto& f) { return f.first == int(step); });
        if (!fails) {
            hits.push_back({step * kStepBytes, 640});
        }
        if (!fails || !c.wholeStep) {
            hits.push_back({step * kStepBytes + kSector, 640});
            hits.push_back({step * kStepBytes + kLast, 640});
        }
        percents.push_back(static_cast<int>(step * 100 / steps));
    }
    EXPECT_EQ(ReportedHits(), hits);
    EXPECT_EQ(recorder.Percents(), percents);
    EXPECT_EQ(reader.StepReads(), steps) << "a failed step must not stop the scan";
}

INSTANTIATE_TEST_SUITE_P(Failures, ScanFailureTest, testing::ValuesIn(kFailureCases),
                         testing_support::RowName{});

TEST_F(ScanEngineTest, ImageFileIsScannedByNameAndLeftUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX modes and nanosecond times";
#else
    CTempDir dir;
    Image image(kStepBytes + 2 * kSector);
    image.Plant(kSector, 100).Plant(kStepBytes + kSector, 200);
    const std::filesystem::path path = dir.Write("disk.img", image.Bytes());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    CDriveScanEngine engine;
    int error = 0;
    EXPECT_TRUE(engine.Scan({path.string(), image.Bytes().size()}, found, &recorder, &error));
    EXPECT_EQ(ReportedHits(), (std::vector<Hit>{{kSector, 740}, {kStepBytes + kSector, 840}}));

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(testing_support::ReadFile(path), image.Bytes());
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
#endif
}

TEST_F(ScanEngineTest, ScanThatCannotStartReportsNothingAndClearsThePreviousHits) {
    CScriptedReader reader(Image(2 * kSector).Plant(0).Bytes());
    ASSERT_TRUE(Scan(reader, 2 * kSector));
    ASSERT_EQ(found.Count(), 1U);
    recorder.reports.clear();

    CTempDir dir;
    CDriveScanEngine engine;
    int error = 0;
    EXPECT_FALSE(engine.Scan({(dir.Path() / "missing.img").string(), 2 * kSector}, found, &recorder,
                             &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(found.Count(), 0U);
    EXPECT_TRUE(found.Records().empty());

    // A size of 0 ends the scan at once and leaves the error code alone.
    const size_t reads = reader.reads.size();
    error = 12345;
    EXPECT_FALSE(Scan(reader, 0, &error));
    EXPECT_EQ(error, 12345);
    EXPECT_EQ(reader.reads.size(), reads);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(DbxScannerTest, FailedHeaderReadReturnsThePreviousLength) {
    CScriptedReader reader(Image(2 * kSector).Plant(0, 10).Plant(kSector, 20).Bytes());
    reader.FailAt(0, EIO);
    const ScanDrive drive{reader, kSector};
    DbxScanner scanner;
    EXPECT_EQ(scanner.GetLength(drive, 0), 0U) << "a new scanner has no previous length";
    EXPECT_EQ(scanner.GetLength(drive, kSector), 660U);
    EXPECT_EQ(scanner.GetLength(drive, 0), 660U);
    EXPECT_TRUE(scanner.Validate(drive, 0));
}

}  // namespace
