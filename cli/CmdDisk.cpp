// mailvane-cli disk: mail back from a disk or disk image, as JSON Lines; with --export, saved
// under a new time-named root.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/CliCommon.h"
#include "cli/JsonText.h"
#include "engine/disk/DiskExport.h"
#include "engine/disk/DiskRecovery.h"
#include "engine/platform/Directory.h"

namespace {

constexpr std::string_view kUsage = "disk DEVICE-OR-IMAGE [--export DEST] [--no-carve]";

const char* PhaseLabel(DiskProgress::Phase phase) {
    switch (phase) {
        case DiskProgress::Phase::ReadingFileSystems:
            return "file systems";
        case DiskProgress::Phase::ReadingMailboxes:
            return "mailboxes";
        case DiskProgress::Phase::Carving:
            return "carving";
    }
    return "";
}

const char* StartName(CarveStart start) {
    switch (start) {
        case CarveStart::Separator:
            return "separator";
        case CarveStart::MozillaStatus:
            return "mozilla-status";
        case CarveStart::HeaderBlock:
            return "header-block";
    }
    return "";
}

// The bar on a terminal, labelled with the phase, the speed and the time left.
class CDiskProgress final : public DiskRecoverySink {
public:
    void OnProgress(int) override {}
    void OnDiskProgress(const DiskProgress& progress) override {
        char label[96];
        if (progress.bytesPerSecond > 0 && progress.secondsLeft >= 0) {
            std::snprintf(label, sizeof label, "%s %.0f MB/s %.0fs left",
                          PhaseLabel(progress.phase), progress.bytesPerSecond / 1e6,
                          progress.secondsLeft);
        } else {
            std::snprintf(label, sizeof label, "%s", PhaseLabel(progress.phase));
        }
        m_bar.SetLabel(label);
        m_bar.OnProgress(progress.percent);
    }
    void Clear() { m_bar.Clear(); }

private:
    CTerminalProgress m_bar{"disk"};
};

void Field(std::string& line, const char* name, std::string_view text) {
    line += ",\"";
    line += name;
    line += "\":";
    AppendJsonString(line, text);
}
void Field(std::string& line, const char* name, uint64_t number) {
    line += ",\"";
    line += name;
    line += "\":" + std::to_string(number);
}
void Field(std::string& line, const char* name, bool value) {
    line += ",\"";
    line += name;
    line += value ? "\":true" : "\":false";
}

bool Print(std::string line) {
    line += "}\n";
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

bool PrintFindings(const std::string& path, DiskSource& source, const DiskRecoveryResult& found) {
    bool ok = true;
    std::string line = "{\"type\":\"source\"";
    Field(line, "path", path);
    Field(line, "size", source.Size());
    ok = Print(line) && ok;
    for (const DiskPartition& partition : source.Partitions()) {
        line = "{\"type\":\"partition\"";
        Field(line, "slot", static_cast<uint64_t>(partition.slot));
        Field(line, "offset", partition.offset);
        Field(line, "length", partition.length);
        Field(line, "description", partition.description);
        Field(line, "data", partition.holdsData);
        ok = Print(line) && ok;
    }
    for (const DiskFileSystem& fs : source.FileSystems()) {
        line = "{\"type\":\"filesystem\"";
        Field(line, "name", fs.label);
        Field(line, "fs", fs.type);
        Field(line, "offset", fs.offset);
        Field(line, "length", fs.length);
        Field(line, "block_size", static_cast<uint64_t>(fs.blockSize));
        ok = Print(line) && ok;
    }
    for (const DiskFoundProfile& profile : found.profiles) {
        line = "{\"type\":\"profile\"";
        Field(line, "filesystem",
              source.FileSystems()[static_cast<size_t>(profile.fileSystem)].label);
        Field(line, "path", profile.path);
        Field(line, "deleted", profile.deleted);
        Field(line, "files", static_cast<uint64_t>(profile.files.size()));
        ok = Print(line) && ok;
    }
    size_t mailbox = 0;
    for (size_t index = 0; index < found.files.size(); ++index) {
        const DiskFoundFile& file = found.files[index];
        line = "{\"type\":\"file\"";
        const auto& systems = source.FileSystems();
        Field(line, "filesystem", systems[static_cast<size_t>(file.fileSystem)].label);
        Field(line, "path", file.path);
        Field(line, "size", file.size);
        Field(line, "deleted", file.deleted);
        Field(line, "overwritten", std::string_view(ContentStateName(file.content)));
        Field(line, "kind", std::string_view(FoundKindName(file.kind)));
        if (mailbox < found.mailboxes.size() && found.mailboxes[mailbox].file == index) {
            Field(line, "messages", found.mailboxes[mailbox].messages);
            ++mailbox;
        }
        ok = Print(line) && ok;
    }
    uint64_t n = 0;
    for (const DiskCarvedMessage& message : found.carved) {
        line = "{\"type\":\"carved\"";
        Field(line, "n", ++n);
        Field(line, "offset", message.offset);
        Field(line, "length", message.length);
        Field(line, "start", std::string_view(StartName(message.start)));
        Field(line, "message_id", message.messageId);
        Field(line, "likely_source", message.likelySource);
        ok = Print(line) && ok;
    }
    line = "{\"type\":\"summary\"";
    Field(line, "files", static_cast<uint64_t>(found.files.size()));
    Field(line, "carved", static_cast<uint64_t>(found.carved.size()));
    Field(line, "duplicates_dropped", found.duplicatesDropped);
    Field(line, "carved_bytes_scanned", found.carvedBytes);
    Field(line, "unreadable_bytes", [&] {
        uint64_t bytes = 0;
        for (const ByteRange& range : found.unreadable) {
            bytes += range.length;
        }
        return bytes;
    }());
    Field(line, "stopped", found.outcome == DiskRecoveryResult::Outcome::Stopped);
    ok = Print(line) && ok;
    return ok;
}

// A name without a slash is an image file in the current folder, or else a device ("sdb");
// on Windows devices have names of their own and any other name is a file.
std::string SourceNameFor(const std::string& argument) {
#ifdef _WIN32
    return argument;
#else
    if (argument.find('/') != std::string::npos) {
        return argument;
    }
    if (!PathExistsNoFollow(argument) && PathExistsNoFollow("/dev/" + argument)) {
        return "/dev/" + argument;
    }
    return "./" + argument;
#endif
}

}  // namespace

int RunDisk(CliArgs args) {
    std::string path;
    std::string destination;
    DiskRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--export") {
            if (i + 1 == args.size()) {
                return UsageError("--export takes a destination folder", kUsage);
            }
            destination = args[++i];
        } else if (arg == "--no-carve") {
            request.carve = false;
        } else if (path.empty() && !arg.starts_with("--")) {
            path = arg;
        } else {
            return UsageError("unexpected argument '" + std::string(arg) + "'", kUsage);
        }
    }
    if (path.empty()) {
        return UsageError("disk takes a device or an image file", kUsage);
    }
    request.source = SourceNameFor(path);
    CDiskProgress progress;
    DiskSession session = RunDiskRecovery(request, progress);
    progress.Clear();
    if (session.source == nullptr) {
        return Fail(session.error);
    }
    DiskSource& source = *session.source;
    const DiskRecoveryResult& found = session.result;
    if (!PrintFindings(path, source, found) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    bool whole = found.outcome == DiskRecoveryResult::Outcome::Done && found.unreadable.empty();
    if (!destination.empty()) {
        const DiskExportResult saved = ExportDiskFindings(
            source, found, {request.source, destination},
            [](const DiskExportItem& item) {
                std::string line = item.ok ? "Success" : "Fail";
                line += '\t' + LineField(item.written) + '\t' + LineField(item.item) + '\t' +
                        LineField(item.reason) + '\n';
                std::fputs(line.c_str(), stdout);
            },
            nullptr);
        std::fflush(stdout);
        if (!saved.error.empty() && saved.root.empty()) {
            return Fail(saved.error);
        }
        std::fprintf(stderr, "%llu saved, %llu failed, under %s\n",
                     static_cast<unsigned long long>(saved.saved),
                     static_cast<unsigned long long>(saved.failed), saved.root.c_str());
        whole = whole && saved.failed == 0 && saved.error.empty();
    }
    if (found.outcome == DiskRecoveryResult::Outcome::Stopped) {
        return Fail("stopped before the end");
    }
    if (!found.unreadable.empty()) {
        return Fail("some sectors could not be read and were taken as zeros");
    }
    return whole ? kExitOk : kExitFailed;
}
