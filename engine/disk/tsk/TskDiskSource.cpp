// DiskSource over The Sleuth Kit: the image layer (raw, split raw, E01 through libewf, VHD,
// VMDK), the partition table layer and the file system layer (FAT, exFAT, NTFS, ext2/3/4,
// HFS+, ...). TSK opens every image and device read-only.

#include <tsk/libtsk.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/disk/DiskSource.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string TskErrorText() {
    const char* text = tsk_error_get();
    std::string error = text != nullptr ? text : "unknown error";
    tsk_error_reset();
    return error;
}

// Appends range to runs, merging it into the last run when they touch.
void AddRun(std::vector<ByteRange>& runs, ByteRange range) {
    if (!runs.empty() && runs.back().offset + runs.back().length == range.offset) {
        runs.back().length += range.length;
    } else {
        runs.push_back(range);
    }
}

// The image format by the file's ending; anything else (a device, a dd image, the first
// segment of a split one) is raw. TSK's own detection would also try every container library
// on a raw disk, and some of them leak what they allocated when they give up.
TSK_IMG_TYPE_ENUM ImageTypeOf(const std::string& name) {
    const std::string lower = Lower(name);
    if (lower.ends_with(".e01") || lower.ends_with(".ex01") || lower.ends_with(".s01") ||
        lower.ends_with(".l01")) {
        return TSK_IMG_TYPE_EWF_EWF;
    }
    if (lower.ends_with(".vhd")) {
        return TSK_IMG_TYPE_VHD_VHD;
    }
    if (lower.ends_with(".vmdk")) {
        return TSK_IMG_TYPE_VMDK_VMDK;
    }
    if (lower.ends_with(".aff") || lower.ends_with(".afd") || lower.ends_with(".afm")) {
        return TSK_IMG_TYPE_AFF_ANY;
    }
    return TSK_IMG_TYPE_RAW;
}

class ImageReader final : public ByteReader {
public:
    explicit ImageReader(TSK_IMG_INFO* image) : m_image(image) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        const auto size = static_cast<uint64_t>(m_image->size);
        if (offset >= size || into.empty()) {
            return 0;
        }
        const auto want = static_cast<size_t>(std::min<uint64_t>(into.size(), size - offset));
        const ssize_t got = tsk_img_read(m_image, static_cast<TSK_OFF_T>(offset),
                                         reinterpret_cast<char*>(into.data()), want);
        if (got < 0) {
            tsk_error_reset();
            return -1;
        }
        return static_cast<int64_t>(got);
    }

private:
    TSK_IMG_INFO* m_image;
};

// A found file's content as TSK reads it (a deleted file's from its still-named blocks).
class FileReader final : public ByteReader {
public:
    explicit FileReader(TSK_FS_FILE* file) : m_file(file) {}
    ~FileReader() override { tsk_fs_file_close(m_file); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        const auto size = static_cast<uint64_t>(m_file->meta->size);
        if (offset >= size || into.empty()) {
            return 0;
        }
        const auto want = static_cast<size_t>(std::min<uint64_t>(into.size(), size - offset));
        const ssize_t got = tsk_fs_file_read(m_file, static_cast<TSK_OFF_T>(offset),
                                             reinterpret_cast<char*>(into.data()), want,
                                             TSK_FS_FILE_READ_FLAG_NONE);
        if (got < 0) {
            tsk_error_reset();
            return -1;
        }
        return static_cast<int64_t>(got);
    }

private:
    TSK_FS_FILE* m_file;
};

// Files Thunderbird keeps beside its mail folders, which are never mail folders themselves.
bool IsSupportFile(const std::string& lower) {
    static constexpr std::array<std::string_view, 12> kEndings = {
        ".msf",    ".snm", ".toc", ".dat", ".json", ".html",
        ".sqlite", ".js",  ".ini", ".txt", ".log",  ".lz4"};
    if (lower.empty() || lower.front() == '.' || lower.front() == '#' || lower.back() == '~') {
        return true;
    }
    return std::any_of(kEndings.begin(), kEndings.end(),
                       [&](std::string_view ending) { return lower.ends_with(ending); });
}

// Folders that hold mail folders in a profile: Mail/, ImapMail/ and their account and .sbd
// sub-folders.
bool InMailFolder(const std::string& lowerPath) {
    return lowerPath.find("/mail/") != std::string::npos ||
           lowerPath.find("/imapmail/") != std::string::npos ||
           lowerPath.find(".sbd/") != std::string::npos;
}

bool IsWellKnownMailbox(const std::string& lower) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "inbox", "sent",     "drafts",          "trash",  "templates",
        "junk",  "archives", "unsent messages", "outbox", "sent messages"};
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// A deleted FAT entry without its long name loses its first character ("_refs.js").
bool IsName(const std::string& lower, std::string_view known, bool deleted) {
    return lower == known || (deleted && lower.size() == known.size() && lower.front() == '_' &&
                              std::string_view(lower).substr(1) == known.substr(1));
}

bool Classify(const std::string& path, const std::string& name, bool deleted, FoundKind& kind) {
    const std::string lower = Lower(name);
    if (IsName(lower, "profiles.ini", deleted) || IsName(lower, "installs.ini", deleted) ||
        IsName(lower, "prefs.js", deleted)) {
        kind = FoundKind::Settings;
        return true;
    }
    if (lower.ends_with(".msf")) {
        kind = FoundKind::Index;
        return true;
    }
    if (!IsSupportFile(lower) && (InMailFolder(Lower(path)) || IsWellKnownMailbox(lower))) {
        kind = FoundKind::Mailbox;
        return true;
    }
    return false;
}

class TskDiskSource final : public DiskSource {
public:
    ~TskDiskSource() override {
        for (TSK_FS_INFO* fs : m_fs) {
            tsk_fs_close(fs);
        }
        if (m_volumes != nullptr) {
            tsk_vs_close(m_volumes);
        }
        if (m_image != nullptr) {
            tsk_img_close(m_image);
        }
    }

    bool Open(const std::string& name, std::string& error) {
        m_image = tsk_img_open_utf8_sing(name.c_str(), ImageTypeOf(name), 0);
        if (m_image == nullptr) {
            error = "cannot open " + name + ": " + TskErrorText();
            return false;
        }
        if (m_image->size <= 0) {
            error = "cannot open " + name + ": it holds no bytes";
            return false;
        }
        m_reader = std::make_unique<ImageReader>(m_image);
        m_costlyReads = m_image->itype != TSK_IMG_TYPE_RAW;
        m_volumes = tsk_vs_open(m_image, 0, TSK_VS_TYPE_DETECT);
        if (m_volumes != nullptr) {
            int number = 0;
            for (TSK_PNUM_T i = 0; i < m_volumes->part_count; ++i) {
                const TSK_VS_PART_INFO* part = tsk_vs_part_get(m_volumes, i);
                if (part == nullptr) {
                    continue;
                }
                DiskPartition entry;
                entry.slot = static_cast<int>(part->addr);
                entry.offset = static_cast<uint64_t>(part->start) * m_volumes->block_size;
                entry.length = static_cast<uint64_t>(part->len) * m_volumes->block_size;
                entry.description = part->desc != nullptr ? part->desc : "";
                entry.holdsData = (part->flags & TSK_VS_PART_FLAG_ALLOC) != 0;
                m_partitions.push_back(entry);
                if (!entry.holdsData) {
                    continue;
                }
                ++number;
                TSK_FS_INFO* fs = tsk_fs_open_vol(part, TSK_FS_TYPE_DETECT);
                if (fs == nullptr) {
                    tsk_error_reset();  // no file system TSK knows: carved as raw bytes
                    continue;
                }
                AddFileSystem(fs, entry.slot, "Partition " + std::to_string(number));
            }
        } else {
            tsk_error_reset();
            if (TSK_FS_INFO* fs = tsk_fs_open_img(m_image, 0, TSK_FS_TYPE_DETECT); fs != nullptr) {
                AddFileSystem(fs, -1, "Volume");
            } else {
                tsk_error_reset();
            }
        }
        return true;
    }

    [[nodiscard]] uint64_t Size() const override { return static_cast<uint64_t>(m_image->size); }
    [[nodiscard]] ByteReader& Bytes() override { return *m_reader; }
    [[nodiscard]] bool CostlyReads() const override { return m_costlyReads; }
    [[nodiscard]] const std::vector<DiskPartition>& Partitions() const override {
        return m_partitions;
    }
    [[nodiscard]] const std::vector<DiskFileSystem>& FileSystems() const override {
        return m_fileSystems;
    }

    bool WalkFiles(const std::function<void(const DiskFoundFile&)>& onFile,
                   const std::function<bool()>& stop) override {
        for (size_t index = 0; index < m_fs.size(); ++index) {
            WalkState state{this, static_cast<int>(index), &onFile, &stop, false};
            const auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(TSK_FS_DIR_WALK_FLAG_RECURSE |
                                                                      TSK_FS_DIR_WALK_FLAG_ALLOC |
                                                                      TSK_FS_DIR_WALK_FLAG_UNALLOC);
            // A damaged directory ends the walk of its file system, keeping what was found.
            if (tsk_fs_dir_walk(m_fs[index], m_fs[index]->root_inum, flags, OnEntry, &state) != 0) {
                tsk_error_reset();
            }
            if (state.stopped) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] std::vector<ByteRange> UnusedRanges(const std::function<bool()>& stop) override {
        std::vector<ByteRange> ranges;
        uint64_t pos = 0;
        std::vector<const DiskFileSystem*> sorted;
        for (const DiskFileSystem& fs : m_fileSystems) {
            sorted.push_back(&fs);
        }
        std::sort(
            sorted.begin(), sorted.end(),
            [](const DiskFileSystem* a, const DiskFileSystem* b) { return a->offset < b->offset; });
        for (const DiskFileSystem* fs : sorted) {
            if (fs->offset > pos) {
                AddRun(ranges, {pos, fs->offset - pos});
            }
            BlockState state{&ranges, fs, &stop, false};
            const auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(
                TSK_FS_BLOCK_WALK_FLAG_UNALLOC | TSK_FS_BLOCK_WALK_FLAG_AONLY |
                TSK_FS_BLOCK_WALK_FLAG_META | TSK_FS_BLOCK_WALK_FLAG_CONT);
            TSK_FS_INFO* info = m_fs[static_cast<size_t>(fs->index)];
            if (tsk_fs_block_walk(info, info->first_block, info->last_block, flags, OnBlock,
                                  &state) != 0) {
                tsk_error_reset();
            }
            if (state.stopped) {
                return ranges;
            }
            pos = std::max(pos, fs->offset + fs->length);
        }
        if (pos < Size()) {
            AddRun(ranges, {pos, Size() - pos});
        }
        return ranges;
    }

    [[nodiscard]] std::unique_ptr<ByteReader> OpenFile(const DiskFoundFile& found) override {
        if (found.content == ContentState::Lost || found.fileSystem < 0 ||
            static_cast<size_t>(found.fileSystem) >= m_fs.size()) {
            return nullptr;
        }
        // A deleted name whose record now serves another file would read that file.
        if (found.deleted && found.content == ContentState::Overwritten && found.extents.empty()) {
            return nullptr;
        }
        TSK_FS_FILE* file = tsk_fs_file_open_meta(m_fs[static_cast<size_t>(found.fileSystem)],
                                                  nullptr, found.metaAddress);
        if (file == nullptr || file->meta == nullptr) {
            tsk_error_reset();
            if (file != nullptr) {
                tsk_fs_file_close(file);
            }
            return nullptr;
        }
        return std::make_unique<FileReader>(file);
    }

private:
    struct WalkState {
        TskDiskSource* source;
        int fileSystem;
        const std::function<void(const DiskFoundFile&)>* onFile;
        const std::function<bool()>* stop;
        bool stopped;
    };
    struct BlockState {
        std::vector<ByteRange>* ranges;
        const DiskFileSystem* fs;
        const std::function<bool()>* stop;
        bool stopped;
        uint64_t count = 0;
    };
    struct ExtentState {
        std::vector<ByteRange> extents;
        const DiskFileSystem* fs;
        uint64_t blocks = 0;
        bool anyInUse = false;
    };

    void AddFileSystem(TSK_FS_INFO* fs, int partition, std::string label) {
        DiskFileSystem entry;
        entry.index = static_cast<int>(m_fs.size());
        entry.partition = partition;
        entry.label = std::move(label);
        entry.type = tsk_fs_type_toname(fs->ftype);
        entry.offset = static_cast<uint64_t>(fs->offset);
        entry.length = static_cast<uint64_t>(fs->block_count) * fs->block_size;
        entry.blockSize = fs->block_size;
        m_fs.push_back(fs);
        m_fileSystems.push_back(entry);
    }

    static TSK_WALK_RET_ENUM OnEntry(TSK_FS_FILE* file, const char* path, void* context) {
        auto& state = *static_cast<WalkState*>(context);
        if ((*state.stop)()) {
            state.stopped = true;
            return TSK_WALK_STOP;
        }
        if (file->name == nullptr || file->name->name == nullptr) {
            return TSK_WALK_CONT;
        }
        const TSK_FS_NAME* name = file->name;
        const bool regular = name->type == TSK_FS_NAME_TYPE_REG ||
                             (file->meta != nullptr && file->meta->type == TSK_FS_META_TYPE_REG);
        if (!regular) {
            return TSK_WALK_CONT;
        }
        const std::string fullPath = "/" + std::string(path != nullptr ? path : "") + name->name;
        FoundKind kind{};
        if (!Classify(fullPath, name->name, (name->flags & TSK_FS_NAME_FLAG_UNALLOC) != 0, kind)) {
            return TSK_WALK_CONT;
        }
        state.source->Report(state, file, fullPath, kind);
        return TSK_WALK_CONT;
    }

    void Report(WalkState& state, TSK_FS_FILE* file, const std::string& path, FoundKind kind) {
        DiskFoundFile found;
        found.fileSystem = state.fileSystem;
        found.path = path;
        found.kind = kind;
        found.deleted = (file->name->flags & TSK_FS_NAME_FLAG_UNALLOC) != 0;
        found.metaAddress = file->name->meta_addr;
        const DiskFileSystem& fs = m_fileSystems[static_cast<size_t>(state.fileSystem)];
        if (file->meta == nullptr) {
            found.content = found.deleted ? ContentState::Lost : ContentState::Live;
        } else {
            found.size = file->meta->size > 0 ? static_cast<uint64_t>(file->meta->size) : 0;
            ExtentState extents{{}, &fs};
            const auto flags = static_cast<TSK_FS_FILE_WALK_FLAG_ENUM>(
                TSK_FS_FILE_WALK_FLAG_AONLY | TSK_FS_FILE_WALK_FLAG_NOSPARSE);
            if (tsk_fs_file_walk(file, flags, OnFileBlock, &extents) != 0) {
                tsk_error_reset();
            }
            found.extents = std::move(extents.extents);
            const bool metaInUse = (file->meta->flags & TSK_FS_META_FLAG_ALLOC) != 0;
            if (!found.deleted) {
                found.content = ContentState::Live;
            } else if (metaInUse) {
                // The record was given to another file after this name was deleted.
                found.content = ContentState::Overwritten;
                found.extents.clear();
            } else if (found.size == 0 || extents.blocks == 0) {
                // Cleared on deletion (ext4 zeroes the size and the block map).
                found.content = ContentState::Lost;
            } else {
                found.content = extents.anyInUse ? ContentState::Overwritten : ContentState::Intact;
            }
        }
        (*state.onFile)(found);
    }

    static TSK_WALK_RET_ENUM OnFileBlock(TSK_FS_FILE* /*file*/, TSK_OFF_T /*offset*/,
                                         TSK_DADDR_T address, char* /*buffer*/, size_t length,
                                         TSK_FS_BLOCK_FLAG_ENUM flags, void* context) {
        auto& state = *static_cast<ExtentState*>(context);
        if ((flags & TSK_FS_BLOCK_FLAG_RES) != 0) {
            ++state.blocks;  // held inside the file's record: no blocks of its own
            return TSK_WALK_CONT;
        }
        ++state.blocks;
        if ((flags & TSK_FS_BLOCK_FLAG_ALLOC) != 0) {
            state.anyInUse = true;
        }
        (void)length;
        AddRun(state.extents,
               {state.fs->offset + static_cast<uint64_t>(address) * state.fs->blockSize,
                state.fs->blockSize});
        return TSK_WALK_CONT;
    }

    static TSK_WALK_RET_ENUM OnBlock(const TSK_FS_BLOCK* block, void* context) {
        auto& state = *static_cast<BlockState*>(context);
        if ((++state.count & 0xFFFF) == 0 && (*state.stop)()) {
            state.stopped = true;
            return TSK_WALK_STOP;
        }
        AddRun(*state.ranges,
               {state.fs->offset + static_cast<uint64_t>(block->addr) * state.fs->blockSize,
                state.fs->blockSize});
        return TSK_WALK_CONT;
    }

    TSK_IMG_INFO* m_image = nullptr;
    TSK_VS_INFO* m_volumes = nullptr;
    std::vector<TSK_FS_INFO*> m_fs;
    std::vector<DiskPartition> m_partitions;
    std::vector<DiskFileSystem> m_fileSystems;
    std::unique_ptr<ImageReader> m_reader;
    bool m_costlyReads = false;
};

}  // namespace

// The module's one entry (see DiskModule.cpp): a new source the caller owns, or null with error
// set.
extern "C" __attribute__((visibility("default"))) DiskSource* MailvaneOpenTskDiskSource(
    const std::string& name, std::string& error) {
    auto source = std::make_unique<TskDiskSource>();
    if (!source->Open(name, error)) {
        return nullptr;
    }
    return source.release();
}
