#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CliCommon.h"
#include "engine/drives/CDriveScanEngine.h"
#include "engine/drives/DriveTreeRows.h"
#include "engine/platform/CollectDrives.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"

namespace {

bool WriteOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Prints each hit as it is found, and draws the progress bar on standard error.
class CScanPrinter final : public ScanSink {
public:
    CScanPrinter(const CFoundFileList& found, uint64_t scanSize)
        : m_found(found), m_scanSize(scanSize) {}
    void OnProgress(int percent) override { m_progress.OnProgress(percent); }
    void OnFound(const FoundFile& hit) override {
        const uint64_t count = m_found.Count();
        if (m_clearBar) {
            std::fputs("\r\033[K", stderr);  // the hit takes the bar's line; the bar follows
            m_progress.SetLabel("scanning");
        }
        // A length read from the file's own header may run past what the scan covers: the hit is
        // reported with what exists, and a warning says it is cut.
        uint64_t length = hit.length;
        if (hit.offset >= m_scanSize) {
            length = 0;
        } else if (length > m_scanSize - hit.offset) {
            length = m_scanSize - hit.offset;
        }
        if (length != hit.length) {
            std::fprintf(
                stderr,
                "mailvane-cli: warning: File#%llu claims %llu bytes but only %llu exist "
                "before the end; its length is cut to %llu\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(hit.length),
                static_cast<unsigned long long>(length), static_cast<unsigned long long>(length));
        }
        char line[96];
        const int n = std::snprintf(
            line, sizeof line, "File#%llu %llu %llu\n", static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(hit.offset), static_cast<unsigned long long>(length));
        m_writeFailed |=
            std::fwrite(line, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n);
        if (m_clearBar) {
            std::fflush(stdout);
        }
    }
    [[nodiscard]] bool WriteFailed() const { return m_writeFailed; }

private:
    const CFoundFileList& m_found;
    uint64_t m_scanSize;
    CTerminalProgress m_progress{"scanning"};
    // Both streams on one terminal: the bar's line is cleared before a hit is printed.
    bool m_clearBar = IsTerminal(StandardStream::Output) && IsTerminal(StandardStream::Error);
    bool m_writeFailed = false;
};

// OpenFile reads a name without a slash as a device under /dev; an image file in the current
// folder is meant when no such device exists. (On Windows devices have names of their own,
// "PhysicalDrive0" and "C:", and any other name is a file.)
std::string DriveNameFor(const std::string& argument) {
#ifdef _WIN32
    return argument;
#else
    if (argument.find('/') != std::string::npos) {
        return argument;
    }
    if (!PathExistsNoFollow("/dev/" + argument) && PathExistsNoFollow(argument)) {
        return "./" + argument;
    }
    return argument;
#endif
}

bool ParseSize(std::string_view text, uint64_t& size) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc{} && end == text.data() + text.size() && size > 0;
}

}  // namespace

int RunDrives(CliArgs args) {
    if (!args.empty()) {
        return UsageError("drives takes no arguments", "drives");
    }
    std::string out;
    for (const DriveTreeRow& row : BuildDriveTreeRows(CollectDrives())) {
        out.append(static_cast<size_t>(row.level) * 2, ' ');
        out += row.text;
        if (row.entry) {
            out += '\t' + row.size + '\t' + row.model + '\t' + row.entry->name + '\t' +
                   std::to_string(row.entry->size);
        }
        out += '\n';
    }
    if (!WriteOut(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    return kExitOk;
}

int RunScan(CliArgs args) {
    constexpr std::string_view kUsage = "scan DEVICE-OR-IMAGE [--size BYTES]";
    std::string path;
    uint64_t size = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--size") {
            if (i + 1 == args.size() || !ParseSize(args[i + 1], size)) {
                return UsageError("--size takes a byte count above 0", kUsage);
            }
            ++i;
        } else if (path.empty() && !arg.starts_with("--")) {
            path = arg;
        } else {
            return UsageError("unexpected argument '" + std::string(arg) + "'", kUsage);
        }
    }
    if (path.empty()) {
        return UsageError("scan takes a device or an image file", kUsage);
    }
    const std::string name = DriveNameFor(path);
    {
        const FileHandle drive = OpenFile(name, OpenKind::Raw);
        if (!drive.IsOpen()) {
            return Fail(OpenErrorText(path, errno));
        }
        const uint64_t actual = FileSize(drive);
        // Past the end every read comes back empty: a scan would report success for bytes it
        // never saw, and a huge size would keep it reading nothing for hours.
        if (size > actual && actual > 0) {
            return UsageError("--size " + std::to_string(size) + " is larger than " + path + " (" +
                                  std::to_string(actual) + " bytes)",
                              kUsage);
        }
        // Less than a sector holds no whole sector to look at: the scan would end at once.
        const uint16_t sector = SectorSize(drive);
        if (size != 0 && sector != 0 && size < sector) {
            return UsageError("--size " + std::to_string(size) + " is less than one sector (" +
                                  std::to_string(sector) + " bytes)",
                              kUsage);
        }
        if (size == 0) {
            size = actual;
        }
    }
    if (size == 0) {
        return Fail(path + " is empty or has no media: nothing to scan");
    }
    int error = 0;
    bool scanned = false;
    bool written = false;
    {
        CFoundFileList found;
        CScanPrinter printer(found, size);
        CDriveScanEngine engine;
        scanned = engine.Scan({name, size}, found, &printer, &error);
        written = !printer.WriteFailed() && std::fflush(stdout) == 0;
    }  // the progress bar is gone before any message
    if (!written) {
        return Fail("cannot write to standard output");
    }
    if (error != 0) {
        // Also when later reads succeeded: the hits printed leave out the unreadable areas.
        return Fail("reading " + path + " failed (" + std::strerror(error) +
                    "); the unreadable areas were skipped");
    }
    if (!scanned) {
        return Fail("cannot read the sector size of " + path);
    }
    return kExitOk;
}
