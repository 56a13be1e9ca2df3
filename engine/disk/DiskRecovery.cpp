#include "engine/disk/DiskRecovery.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "engine/disk/MessageKey.h"
#include "engine/mailbox/MailboxSplitter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reports progress with speed and time left, at most once per whole percent.
class ProgressMeter {
public:
    ProgressMeter(DiskRecoverySink& sink, DiskProgress::Phase phase, uint64_t total)
        : m_sink(sink), m_start(Clock::now()) {
        m_progress.phase = phase;
        m_progress.bytesTotal = total;
    }
    void Update(uint64_t done) {
        const int percent =
            m_progress.bytesTotal == 0
                ? 100
                : static_cast<int>(std::min<uint64_t>(100, done * 100 / m_progress.bytesTotal));
        if (percent == m_progress.percent && done != 0 && done < m_progress.bytesTotal) {
            return;
        }
        m_progress.percent = percent;
        m_progress.bytesDone = done;
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        if (seconds > 0 && done > 0) {
            m_progress.bytesPerSecond = static_cast<double>(done) / seconds;
            m_progress.secondsLeft =
                static_cast<double>(m_progress.bytesTotal - std::min(done, m_progress.bytesTotal)) /
                m_progress.bytesPerSecond;
        }
        m_sink.OnProgress(percent);
        m_sink.OnDiskProgress(m_progress);
    }

private:
    DiskRecoverySink& m_sink;
    Clock::time_point m_start;
    DiskProgress m_progress;
};

using KeySet = std::set<std::pair<std::string, uint64_t>>;

class CarveCollector final : public CarveSink {
public:
    CarveCollector(DiskRecoverySink& sink, ProgressMeter& meter) : m_sink(sink), m_meter(meter) {}
    void OnCarved(const CarvedSpan& span) override { spans.push_back(span); }
    void OnScanned(uint64_t bytes) override { m_meter.Update(bytes); }
    [[nodiscard]] bool StopRequested() const override { return m_sink.StopRequested(); }
    std::vector<CarvedSpan> spans;

private:
    DiskRecoverySink& m_sink;
    ProgressMeter& m_meter;
};

// The ranges split wherever a known deleted file's extent begins or ends, so that a carved
// message never runs past the end of the blocks it came from.
std::vector<ByteRange> SplitAtExtents(const std::vector<ByteRange>& ranges,
                                      const std::vector<ByteRange>& extents) {
    std::vector<uint64_t> cuts;
    for (const ByteRange& extent : extents) {
        cuts.push_back(extent.offset);
        cuts.push_back(extent.offset + extent.length);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<ByteRange> split;
    for (const ByteRange& range : ranges) {
        uint64_t pos = range.offset;
        const uint64_t end = range.offset + range.length;
        for (auto cut = std::upper_bound(cuts.begin(), cuts.end(), pos);
             cut != cuts.end() && *cut < end; ++cut) {
            split.push_back({pos, *cut - pos});
            pos = *cut;
        }
        if (end > pos) {
            split.push_back({pos, end - pos});
        }
    }
    return split;
}

// The profile folder a found file belongs to: what precedes its Mail/ or ImapMail/ folder, or
// the folder of a prefs.js; empty for a file outside any profile (profiles.ini).
std::string ProfileFolderOf(const DiskFoundFile& file) {
    std::string lower = file.path;
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const char* marker : {"/mail/", "/imapmail/"}) {
        if (const size_t at = lower.find(marker); at != std::string::npos) {
            return at == 0 ? "/" : file.path.substr(0, at);  // a profile copied to the root
        }
    }
    if (lower.ends_with("refs.js")) {
        return file.path.substr(0, file.path.find_last_of('/'));
    }
    return {};
}

std::vector<DiskFoundProfile> GroupProfiles(const std::vector<DiskFoundFile>& files) {
    std::vector<DiskFoundProfile> profiles;
    for (size_t index = 0; index < files.size(); ++index) {
        const std::string folder = ProfileFolderOf(files[index]);
        if (folder.empty()) {
            continue;
        }
        auto profile = std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) {
            return p.fileSystem == files[index].fileSystem && p.path == folder;
        });
        if (profile == profiles.end()) {
            profiles.push_back({files[index].fileSystem, folder, true, {}});
            profile = profiles.end() - 1;
        }
        profile->files.push_back(index);
        profile->deleted = profile->deleted && files[index].deleted;
    }
    return profiles;
}

}  // namespace

DiskSession RunDiskRecovery(const DiskRequest& request, DiskRecoverySink& sink) {
    DiskSession session;
    session.source = OpenDiskSource(request.source, session.error);
    if (session.source != nullptr) {
        session.result = RecoverFromDisk(*session.source, request, sink);
    }
    return session;
}

const char* ContentStateName(ContentState state) {
    switch (state) {
        case ContentState::Live:
            return "live";
        case ContentState::Intact:
            return "intact";
        case ContentState::Overwritten:
            return "overwritten";
        case ContentState::Lost:
            return "lost";
    }
    return "lost";
}

std::vector<MessageSpan> CarvedMessageSpans(const DiskRecoveryResult& result) {
    std::vector<MessageSpan> spans;
    spans.reserve(result.carved.size());
    for (const DiskCarvedMessage& message : result.carved) {
        spans.push_back({message.offset, message.length, false});
    }
    return spans;
}

const char* FoundKindName(FoundKind kind) {
    switch (kind) {
        case FoundKind::Mailbox:
            return "mailbox";
        case FoundKind::Index:
            return "index";
        case FoundKind::Settings:
            return "settings";
    }
    return "mailbox";
}

std::string FoundFileName(const DiskSource& source, const DiskFoundFile& file) {
    const auto& systems = source.FileSystems();
    const std::string label =
        file.fileSystem >= 0 && static_cast<size_t>(file.fileSystem) < systems.size()
            ? systems[static_cast<size_t>(file.fileSystem)].label
            : "Volume";
    return label + file.path;
}

DiskRecoveryResult RecoverFromDisk(DiskSource& source, const DiskRequest& request,
                                   DiskRecoverySink& sink) {
    DiskRecoveryResult result;
    const auto stop = [&sink] { return sink.StopRequested(); };

    ProgressMeter walking(sink, DiskProgress::Phase::ReadingFileSystems, 0);
    if (!source.WalkFiles([&](const DiskFoundFile& file) { result.files.push_back(file); }, stop)) {
        result.outcome = DiskRecoveryResult::Outcome::Stopped;
        return result;
    }

    result.profiles = GroupProfiles(result.files);

    // Every message the mailboxes found by name still hold, by key.
    KeySet known;
    uint64_t mailboxBytes = 0;
    for (const DiskFoundFile& file : result.files) {
        mailboxBytes += file.kind == FoundKind::Mailbox ? file.size : 0;
    }
    ProgressMeter reading(sink, DiskProgress::Phase::ReadingMailboxes, mailboxBytes);
    uint64_t mailboxDone = 0;
    for (size_t index = 0; index < result.files.size(); ++index) {
        const DiskFoundFile& file = result.files[index];
        if (file.kind != FoundKind::Mailbox) {
            continue;
        }
        if (stop()) {
            result.outcome = DiskRecoveryResult::Outcome::Stopped;
            return result;
        }
        DiskFoundMailbox mailbox{index, 0};
        if (std::unique_ptr<ByteReader> content = source.OpenFile(file); content != nullptr) {
            MailboxSplitter split(nullptr);
            if (split.SplitMailbox(*content, file.size)) {
                mailbox.messages = split.Spans().size();
                for (const MessageSpan& span : split.Spans()) {
                    const MessageKey key = ReadMessageKey(*content, span);
                    if (key.valid) {
                        known.insert({MessageIdentity(key), key.bodyHash});
                    }
                }
            }
        }
        result.mailboxes.push_back(mailbox);
        mailboxDone += file.size;
        reading.Update(mailboxDone);
    }
    if (!request.carve) {
        return result;
    }

    // Deleted files' extents, for the carved messages' likely source and for their ends.
    std::vector<std::pair<ByteRange, size_t>> owned;
    std::vector<ByteRange> extents;
    for (size_t index = 0; index < result.files.size(); ++index) {
        const DiskFoundFile& file = result.files[index];
        if (!file.deleted) {
            continue;
        }
        for (const ByteRange& extent : file.extents) {
            owned.emplace_back(extent, index);
            extents.push_back(extent);
        }
    }
    std::sort(owned.begin(), owned.end(),
              [](const auto& a, const auto& b) { return a.first.offset < b.first.offset; });

    const std::vector<ByteRange> ranges = SplitAtExtents(source.UnusedRanges(stop), extents);
    if (stop()) {
        result.outcome = DiskRecoveryResult::Outcome::Stopped;
        return result;
    }
    uint64_t total = 0;
    for (const ByteRange& range : ranges) {
        total += range.length;
    }
    ProgressMeter carving(sink, DiskProgress::Phase::Carving, total);
    CarveCollector collector(sink, carving);
    const CarveReads reads = source.CostlyReads() ? CarveReads::Ahead : CarveReads::InTurn;
    const CarveResult carved =
        CarveMessages(source.Bytes(), ranges, collector,
                      reads == CarveReads::Ahead ? kCarveAheadBlockSize : kCarveBlockSize, reads);
    result.carvedBytes = carved.scanned;
    result.unreadable = carved.unreadable;
    if (carved.stopped) {
        result.outcome = DiskRecoveryResult::Outcome::Stopped;
    }
    for (const CarvedSpan& span : collector.spans) {
        const MessageKey key = ReadMessageKey(source.Bytes(), {span.offset, span.length, false});
        // Found already by name, or carved already from an earlier copy.
        if (key.valid && !known.insert({MessageIdentity(key), key.bodyHash}).second) {
            ++result.duplicatesDropped;
            continue;
        }
        DiskCarvedMessage message{span.offset, span.length, span.start, key.messageId, {}};
        auto owner = std::upper_bound(
            owned.begin(), owned.end(), span.offset,
            [](uint64_t offset, const auto& entry) { return offset < entry.first.offset; });
        if (owner != owned.begin()) {
            --owner;
            if (span.offset < owner->first.offset + owner->first.length) {
                message.likelySource = FoundFileName(source, result.files[owner->second]);
            }
        }
        result.carved.push_back(std::move(message));
    }
    return result;
}
