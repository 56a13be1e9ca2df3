#include "engine/mailbox/CFolderTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "engine/mailbox/MessageFolder.h"
#include "engine/mailbox/NotMailCheck.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr char kSeparator = '/';

// Whether a path lies on one of the system's own file systems (/proc, /sys, /dev): their files
// look like mail folders to a walk, and /proc/kcore alone reads as gigabytes.
class CSystemFolders {
public:
    CSystemFolders() {
        for (const char* path : {"/proc", "/sys", "/dev"}) {
            FileIdentity identity;
            if (IdentityOfPath(path, identity)) {
                m_devices.push_back(identity.device);
            }
        }
    }
    [[nodiscard]] bool Holds(const FileIdentity& identity) const {
        return std::find(m_devices.begin(), m_devices.end(), identity.device) != m_devices.end();
    }

private:
    std::vector<uint64_t> m_devices;
};

// The entries in the order the file system returns them. A symbolic link counts as what it
// points to. A link to a directory is followed unless that directory was walked already in this
// load or lies beside the link (a loop, or a second way to one folder); nothing leading into
// /proc, /sys or /dev is listed. Only regular files can be mailboxes (opening a FIFO would block
// the reader).
class CDiskFolderTreeLister final : public FolderTreeLister {
public:
    void BeginWalk() override { m_walked.clear(); }

    std::string RefusedFolder(const std::string& directory) override {
        FileIdentity identity;
        if (IdentityOfPath(directory, identity) && m_system.Holds(identity)) {
            return "a system folder (/proc, /sys or /dev), not mail";
        }
        return {};
    }

    bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) override {
        DirectoryHandle handle = OpenDirectory(directory, LinkPolicy::Follow);
        if (!handle.IsOpen()) {
            return false;
        }
        FileIdentity self;
        if (GetIdentity(handle, self)) {
            m_walked.insert(self);
        }
        std::vector<DirectoryEntry> listed;
        if (!ReadDirectory(std::move(handle), listed)) {
            return false;
        }
        // The real folders here are claimed before any link is followed, so that a link to one
        // of them (a shortcut beside it) never shows that folder a second time.
        for (const DirectoryEntry& entry : listed) {
            FileIdentity identity;
            if (!entry.isLink && entry.kind == EntryKind::Folder &&
                IdentityOfPath(directory + kSeparator + entry.name, identity)) {
                m_walked.insert(identity);
            }
        }
        for (DirectoryEntry& entry : listed) {
            const std::string path = directory + kSeparator + entry.name;
            if (entry.isLink && !FollowLink(path, entry.kind)) {
                continue;
            }
            FolderTreeEntry out{std::move(entry.name)};
            out.isDirectory = entry.kind == EntryKind::Folder;
            out.isFile = entry.kind == EntryKind::File;
            out.isMessageFolder = out.isDirectory && IsMessageFolder(path);
            entries.push_back(std::move(out));
        }
        return true;
    }

private:
    // True when the link at path may be walked or read: it leads to neither a system file
    // system nor a directory already walked (which it then claims).
    bool FollowLink(const std::string& path, EntryKind kind) {
        FileIdentity target;
        if (!IdentityOfPath(path, target)) {
            return kind != EntryKind::Folder;  // a dangling link is no mailbox either way
        }
        if (m_system.Holds(target)) {
            return false;
        }
        return kind != EntryKind::Folder || m_walked.insert(target).second;
    }

    CSystemFolders m_system;
    std::set<FileIdentity> m_walked;
};

// Thunderbird names its mailboxes Inbox and Trash; the prefixes are matched ignoring ASCII
// case so that they get their own roles (and pictures in the view).
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(a) == lower(b);
           });
}

constexpr std::string_view kIndexSuffix = ".msf";

bool IsMailStoreFolder(std::string_view name) {
    return name == "Mail" || name == "ImapMail" || name == "News";
}

// "folder unreadable: permission denied" for the errno a failed listing left.
std::string UnreadableText(int error) {
    std::string text =
        error != 0 ? std::string(std::strerror(error)) : std::string("unknown error");
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return "folder unreadable: " + text;
}

}  // namespace

CFolderTree::CFolderTree() : CFolderTree(nullptr) {}

CFolderTree::CFolderTree(std::unique_ptr<FolderTreeLister> lister)
    : m_lister(lister ? std::move(lister) : std::make_unique<CDiskFolderTreeLister>()) {}

CFolderTree::~CFolderTree() = default;

void CFolderTree::LoadFolder(const std::string& directory) {
    Clear();
    m_sourceRoot = directory + kSeparator;
    AddProfileFolders();
    if (m_searchIndexFolders && m_sourceRootUnreadable.empty()) {
        AddSearchIndexFolders(m_searchIndexFolders(m_sourceRoot));
    }
}

CFolderTree::ItemId CFolderTree::ChildNamed(ItemId parent, std::string_view text, Kind kind) const {
    for (const ItemId child : GetItem(parent).children) {
        if (GetItem(child).text == text && GetItem(child).kind == kind) {
            return child;
        }
    }
    return kNoItem;
}

CFolderTree::ItemId CFolderTree::DirectoryItem(ItemId parent, const std::string& directory) {
    // The item whose children live in directory: a folder of that name on disk, or the mailbox
    // whose NAME.sbd it is.
    for (const ItemId child : GetItem(parent).children) {
        const Item& item = GetItem(child);
        if ((item.kind == Kind::Folder && NameOnDisk(child) == directory) ||
            (item.kind == Kind::Mailbox && item.subfolders == directory)) {
            return child;
        }
    }
    const std::string_view shown = FolderOfSubfolderDirectory(directory);
    if (shown != directory) {
        const ItemId owner = ChildNamed(parent, shown, Kind::Mailbox);
        if (owner != kNoItem && GetItem(owner).subfolders.empty()) {
            At(owner).subfolders = directory;
            return owner;
        }
    }
    const bool taken = shown != directory && ChildNamed(parent, shown, Kind::Folder) != kNoItem;
    const ItemId folder =
        InsertTreeNode(taken ? directory : std::string(shown), parent, Role::Folder, Kind::Folder);
    if (!taken && shown != directory) {
        At(folder).diskName = directory;
    }
    SortChildren(parent);
    return folder;
}

void CFolderTree::AddSearchIndexFolders(const std::vector<std::string>& folders) {
    for (const std::string& relative : folders) {
        std::vector<std::string> names;
        for (size_t at = 0; at <= relative.size();) {
            const size_t slash = std::min(relative.find('/', at), relative.size());
            names.push_back(relative.substr(at, slash - at));
            at = slash + 1;
        }
        // The search database names folders below Mail/, ImapMail/ or News/, never one with an
        // empty, "." or ".." name (FolderPathOfUri refuses those); checked again, as the tree
        // must never reach outside the source root.
        if (names.size() < 2 || std::any_of(names.begin(), names.end(), [](const auto& name) {
                return name.empty() || name == "." || name == "..";
            })) {
            continue;
        }
        ItemId parent = EnsureRoot();
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            const ItemId folder = DirectoryItem(parent, names[i]);
            At(parent).expanded = true;
            parent = folder;
        }
        At(parent).expanded = true;
        const ItemId mailbox = ChildNamed(parent, names.back(), Kind::Mailbox);
        if (mailbox == kNoItem) {
            const ItemId item =
                InsertTreeNode(names.back(), parent, MailboxRole(names.back()), Kind::Mailbox);
            At(item).indexOnly = true;
            At(item).rebuildable = true;
            At(item).note = kRebuildableMailboxNote;
            SortChildren(parent);
        } else if (GetItem(mailbox).indexOnly) {
            // Its .msf said the texts were lost; the search database still has them.
            At(mailbox).rebuildable = true;
            std::string& note = At(mailbox).note;
            if (const size_t at = note.find(kIndexOnlyMailboxNote); at != std::string::npos) {
                note.replace(at, kIndexOnlyMailboxNote.size(), kRebuildableMailboxNote);
            }
        }
    }
}

void CFolderTree::LoadFileList(const std::vector<std::string>& paths) {
    Clear();
    AddFileList(paths);
}

void CFolderTree::Clear() {
    m_items.clear();
    m_root = kNoItem;
    m_sourceRoot.clear();
    m_sourceRootUnreadable.clear();
}

void CFolderTree::AddProfileFolders() {
    m_lister->BeginWalk();
    if (std::string refused = m_lister->RefusedFolder(m_sourceRoot); !refused.empty()) {
        m_sourceRootUnreadable = "folder not walked: " + refused;
        return;
    }
    std::vector<FolderTreeEntry> entries;
    errno = 0;
    if (!m_lister->List(m_sourceRoot, entries)) {
        m_sourceRootUnreadable = UnreadableText(errno);
        return;
    }
    // A profile keeps its mail in Mail/, ImapMail/ and News/; its other folders (storage/,
    // extensions/, ...) are full of files that are no mail, so only names without a dot count
    // there, as Thunderbird's mailbox names never have an extension.
    const bool isProfile = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.isDirectory && IsMailStoreFolder(entry.name);
    });
    // Files directly in the source root are not mail folders and are not shown.
    for (const FolderTreeEntry& entry : entries) {
        if (!entry.isDirectory || IsSupportFileName(entry.name)) {
            continue;
        }
        m_onlyNamesWithoutDot = isProfile && !IsMailStoreFolder(entry.name);
        const ItemId root = EnsureRoot();
        const ItemId folder = InsertTreeNode(entry.name, root, Role::Folder, Kind::Folder);
        WalkMailFolder(m_sourceRoot + entry.name, folder);
        At(folder).expanded = true;
        if (GetItem(folder).children.empty() && GetItem(folder).unreadable.empty()) {
            // Nothing was inserted since the folder, so it is the last item of all.
            At(root).children.pop_back();
            m_items.pop_back();
        }
    }
    m_onlyNamesWithoutDot = false;
    if (m_root != kNoItem) {
        At(m_root).expanded = true;
        SortChildren(m_root);
    }
}

void CFolderTree::WalkMailFolder(const std::string& directory, ItemId parent) {
    std::vector<FolderTreeEntry> entries;
    errno = 0;
    if (!m_lister->List(directory, entries)) {
        At(parent).unreadable = UnreadableText(errno);
        return;
    }
    // Everything in .compact-temp is a copy of some mailbox, whatever it is called.
    const bool inCompactTemp = GetItem(parent).kind == Kind::Folder &&
                               GetItem(parent).candidate == RecoveryCandidate::CompactionLeftover;
    std::set<std::string_view> names;
    for (const FolderTreeEntry& entry : entries) {
        names.insert(entry.name);
    }
    // Walked last, when every mailbox they may belong to is in the tree.
    std::vector<const FolderTreeEntry*> subfolderDirectories;
    // Each entry goes under this call's parent, whatever directories were walked before it.
    for (const FolderTreeEntry& entry : entries) {
        const std::string path = directory + kSeparator + entry.name;
        if (entry.isDirectory && entry.name == kCompactTempFolder && !inCompactTemp) {
            const ItemId folder = InsertTreeNode(entry.name, parent, Role::Folder, Kind::Folder);
            At(folder).candidate = RecoveryCandidate::CompactionLeftover;
            At(folder).note = CandidateNote(RecoveryCandidate::CompactionLeftover);
            WalkMailFolder(path, folder);
            if (GetItem(folder).children.empty() && GetItem(folder).unreadable.empty()) {
                // Nothing was inserted since the folder: an empty one is no news.
                At(parent).children.pop_back();
                m_items.pop_back();
            } else {
                At(parent).expanded = true;
            }
        } else if (IsSupportFileName(entry.name)) {
            continue;  // hidden, index and settings entries are no folders
        } else if (entry.isDirectory && entry.isMessageFolder) {
            // Its cur/, new/ and tmp/ are the store's own; its sub-folders lie beside it in
            // NAME.sbd.
            const ItemId item =
                InsertTreeNode(entry.name, parent, MailboxRole(entry.name), Kind::Mailbox);
            std::vector<MessageFile> files;
            if (ListMessageFiles(path, files) &&
                std::any_of(files.begin(), files.end(),
                            [](const MessageFile& file) { return file.possiblyIncomplete; })) {
                At(item).note = "tmp/ holds possibly incomplete messages";
            }
            At(parent).expanded = true;
        } else if (entry.isDirectory && !FolderOfSubfolderDirectory(entry.name).empty()) {
            subfolderDirectories.push_back(&entry);
        } else if (entry.isDirectory) {
            const ItemId folder = InsertTreeNode(entry.name, parent, Role::Folder, Kind::Folder);
            WalkMailFolder(path, folder);
        } else if (entry.isFile &&
                   !(m_onlyNamesWithoutDot && entry.name.find('.') != std::string::npos)) {
            const ItemId item =
                InsertMailboxFile(directory, entry.name, parent,
                                  inCompactTemp ? RecoveryCandidate::CompactionLeftover
                                                : CandidateOfName(entry.name));
            const std::string index = entry.name + std::string(kIndexSuffix);
            if (!inCompactTemp && names.contains(index) && RegularFileSizeAt(path) == 0 &&
                IndexHasRows(directory + kSeparator + index)) {
                MarkIndexOnly(item);
            }
            At(parent).expanded = true;
        }
    }
    // A mailbox gone while its index stayed: the index still tells what it held.
    if (!inCompactTemp) {
        AddIndexOnlyMailboxes(directory, parent, entries, names);
    }
    WalkSubfolderDirectories(directory, parent, subfolderDirectories);
    SortChildren(parent);
}

void CFolderTree::AddIndexOnlyMailboxes(const std::string& directory, ItemId parent,
                                        const std::vector<FolderTreeEntry>& entries,
                                        const std::set<std::string_view>& names) {
    for (const FolderTreeEntry& entry : entries) {
        const std::string_view name = entry.name;
        if (!entry.isFile || name.size() <= kIndexSuffix.size() || !name.ends_with(kIndexSuffix)) {
            continue;
        }
        const std::string mailbox(name.substr(0, name.size() - kIndexSuffix.size()));
        if (names.contains(mailbox) || IsSupportFileName(mailbox) ||
            (m_onlyNamesWithoutDot && mailbox.find('.') != std::string::npos) ||
            !IndexHasRows(directory + kSeparator + entry.name)) {
            continue;
        }
        const ItemId item = InsertTreeNode(mailbox, parent, MailboxRole(mailbox), Kind::Mailbox);
        MarkIndexOnly(item);
        At(parent).expanded = true;
    }
}

void CFolderTree::WalkSubfolderDirectories(
    const std::string& directory, ItemId parent,
    const std::vector<const FolderTreeEntry*>& subfolderDirectories) {
    for (const FolderTreeEntry* entry : subfolderDirectories) {
        const std::string_view folderName = FolderOfSubfolderDirectory(entry->name);
        ItemId owner = kNoItem;
        bool nameTaken = false;
        for (const ItemId child : GetItem(parent).children) {
            const Item& sibling = GetItem(child);
            if (sibling.text != folderName) {
                continue;
            }
            nameTaken = true;
            if (sibling.kind == Kind::Mailbox && sibling.subfolders.empty()) {
                owner = child;
            }
        }
        if (owner == kNoItem) {
            // A plain directory NAME beside NAME.sbd keeps the name; the .sbd then says what it is.
            owner = InsertTreeNode(nameTaken ? entry->name : std::string(folderName), parent,
                                   Role::Folder, Kind::Folder);
            if (!nameTaken) {
                At(owner).diskName = entry->name;
            }
        } else {
            At(owner).subfolders = entry->name;
        }
        WalkMailFolder(directory + kSeparator + entry->name, owner);
    }
}

void CFolderTree::SortChildren(ItemId parent) {
    auto& children = At(parent).children;
    std::stable_sort(children.begin(), children.end(), [this](ItemId a, ItemId b) {
        const Item& x = GetItem(a);
        const Item& y = GetItem(b);
        const bool xLeftover = x.candidate != RecoveryCandidate::None;
        const bool yLeftover = y.candidate != RecoveryCandidate::None;
        if (xLeftover != yLeftover) {
            return yLeftover;
        }
        return ComesBeforeInFolderPane(x.text, y.text);
    });
}

const std::string& CFolderTree::NameOnDisk(ItemId item) const {
    const Item& node = GetItem(item);
    return node.diskName.empty() ? node.text : node.diskName;
}

bool CFolderTree::IndexHasRows(const std::string& indexPath) const {
    // A file of no bytes remembers nothing; only the rare gone or empty mailbox gets this far.
    return m_indexCheck && RegularFileSizeAt(indexPath) > 0 && m_indexCheck(indexPath);
}

void CFolderTree::MarkIndexOnly(ItemId item) {
    At(item).indexOnly = true;
    At(item).note = GetItem(item).note.empty()
                        ? std::string(kIndexOnlyMailboxNote)
                        : GetItem(item).note + "; " + std::string(kIndexOnlyMailboxNote);
}

CFolderTree::ItemId CFolderTree::InsertMailboxFile(const std::string& directory,
                                                   const std::string& name, ItemId parent,
                                                   RecoveryCandidate candidate) {
    const ItemId item = InsertTreeNode(name, parent, MailboxRole(name), Kind::Mailbox);
    At(item).candidate = candidate;
    At(item).note = CandidateNote(candidate);
    At(item).refused =
        NotMailReasonOfFile(directory.empty() ? name : directory + kSeparator + name);
    return item;
}

void CFolderTree::AddFileList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const ItemId root = EnsureRoot();
        // Byte for byte: on a case-sensitive file system /a/Inbox and /a/INBOX are two
        // mailboxes, and dropping the second would leave it out of the save unnoticed.
        const auto& siblings = GetItem(root).children;
        const bool known = std::any_of(siblings.begin(), siblings.end(),
                                       [&](ItemId child) { return GetItem(child).text == path; });
        if (!known) {
            const ItemId item = InsertMailboxFile({}, path, root, CandidateOfPath(path));
            At(item).role = Role::OtherMailbox;
        }
    }
    if (m_root != kNoItem) {
        At(m_root).expanded = true;
    }
}

CFolderTree::ItemId CFolderTree::InsertTreeNode(std::string text, ItemId parent, Role role,
                                                Kind kind) {
    const auto id = static_cast<ItemId>(m_items.size());
    Item item;
    item.kind = kind;
    item.text = std::move(text);
    item.role = role;
    item.parent = parent;
    m_items.push_back(std::move(item));
    if (parent != kNoItem) {
        At(parent).children.push_back(id);
    }
    return id;
}

CFolderTree::ItemId CFolderTree::EnsureRoot() {
    if (m_root == kNoItem) {
        m_root = InsertTreeNode(std::string(kRootText), kNoItem, Role::Folder, Kind::Root);
    }
    return m_root;
}

std::string CFolderTree::GetItemPath(ItemId item) const {
    if (!IsValid(item) || item == m_root) {
        return {};
    }
    std::string path = GetChildrenPath(GetItem(item).parent);
    if (!path.empty()) {
        path += kSeparator;
    }
    return path + NameOnDisk(item);
}

std::string CFolderTree::GetChildrenPath(ItemId item) const {
    // Up to the root, each step naming the directory its children are in.
    std::vector<const std::string*> names;
    for (ItemId at = item; IsValid(at) && at != m_root; at = GetItem(at).parent) {
        const Item& node = GetItem(at);
        names.push_back(node.kind == Kind::Mailbox && !node.subfolders.empty() ? &node.subfolders
                                                                               : &NameOnDisk(at));
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += kSeparator;
        }
        path += **it;
    }
    return path;
}

bool CFolderTree::HasCheckedMailbox() const {
    // Only mailboxes count: a ticked empty folder has nothing to save.
    return std::any_of(m_items.begin(), m_items.end(), [](const Item& item) {
        return item.checked && item.kind == Kind::Mailbox && !item.indexOnly;
    });
}

void CFolderTree::Tick(ItemId item) {
    if (IsValid(item)) {
        SetTicked(item, !GetItem(item).checked);
    }
}

void CFolderTree::SetTicked(ItemId item, bool ticked, TickScope scope) {
    if (!IsValid(item)) {
        return;
    }
    if (scope == TickScope::ItemOnly && GetItem(item).kind == Kind::Mailbox) {
        At(item).checked = ticked;
    } else {
        SetSubtree(item, ticked);
    }
    for (ItemId up = GetItem(item).parent; up != kNoItem; up = GetItem(up).parent) {
        if (GetItem(up).kind == Kind::Mailbox) {
            continue;  // its own messages are ticked on their own
        }
        const auto& children = GetItem(up).children;
        const auto isTicked = [this](ItemId child) { return GetItem(child).checked; };
        if (ticked && std::all_of(children.begin(), children.end(), isTicked)) {
            At(up).checked = true;
        } else if (!ticked && std::none_of(children.begin(), children.end(), isTicked)) {
            At(up).checked = false;
        }
    }
}

void CFolderTree::SetSubtree(ItemId item, bool checked) {
    At(item).checked = checked;
    for (const ItemId child : GetItem(item).children) {
        SetSubtree(child, checked);
    }
}

MailboxRef CFolderTree::MailboxAt(ItemId item) const {
    // A file list has no source root: there the item's path is the file's own.
    const std::string relative = GetItemPath(item);
    MailboxRef mailbox{
        m_sourceRoot + relative, relative,
        m_sourceRoot.empty() ? MailboxKind::PickedFile : MailboxKind::ProfileMailbox};
    // A leftover in .compact-temp goes beside the folder holding .compact-temp: a hidden output
    // folder would hide the very mail it recovers.
    const ItemId folder = IsValid(item) ? GetItem(item).parent : kNoItem;
    if (!m_sourceRoot.empty() && folder != kNoItem && folder != m_root &&
        GetItem(folder).text == kCompactTempFolder) {
        const std::string beside = GetItemPath(GetItem(folder).parent);
        mailbox.outputPath = (beside.empty() ? std::string() : beside + kSeparator) +
                             GetItem(item).text + " (from " + std::string(kCompactTempFolder) + ")";
    }
    return mailbox;
}

void CFolderTree::ForEachInTreeOrder(
    const std::function<void(ItemId id, const Item& item)>& visit) const {
    if (m_root == kNoItem) {
        return;
    }
    std::vector<ItemId> stack{m_root};
    while (!stack.empty()) {
        const ItemId id = stack.back();
        stack.pop_back();
        const Item& item = GetItem(id);
        visit(id, item);
        stack.insert(stack.end(), item.children.rbegin(), item.children.rend());
    }
}

std::vector<CFolderTree::UnreadableFolder> CFolderTree::UnreadableFolders() const {
    std::vector<UnreadableFolder> out;
    if (!m_sourceRootUnreadable.empty()) {
        out.push_back({m_sourceRoot, m_sourceRootUnreadable});
    }
    ForEachInTreeOrder([&](ItemId id, const Item& item) {
        if (!item.unreadable.empty()) {
            out.push_back({GetChildrenPath(id), item.unreadable});
        }
    });
    return out;
}

std::vector<MailboxRef> CFolderTree::CheckedMailboxes() const {
    std::vector<MailboxRef> out;
    ForEachInTreeOrder([&](ItemId id, const Item& item) {
        // Its rows are index rows, without text: saving it would write an empty folder.
        if (item.checked && item.kind == Kind::Mailbox && !GetItemPath(id).empty() &&
            !item.indexOnly) {
            out.push_back(MailboxAt(id));
        }
        if (item.checked && !item.unreadable.empty()) {
            const std::string relative = GetChildrenPath(id);
            out.push_back(
                {m_sourceRoot + relative, relative, MailboxKind::ProfileMailbox, item.unreadable});
        }
    });
    return out;
}

std::vector<IndexOnlyMailboxRef> CFolderTree::CheckedIndexOnlyMailboxes() const {
    std::vector<IndexOnlyMailboxRef> out;
    ForEachInTreeOrder([&](ItemId id, const Item& item) {
        if (item.checked && item.kind == Kind::Mailbox && item.indexOnly) {
            out.push_back({MailboxAt(id), item.rebuildable});
        }
    });
    return out;
}

CFolderTree::Role CFolderTree::MailboxRole(std::string_view name) {
    if (StartsWithIgnoringCase(name, "inbox")) {
        return Role::Inbox;
    }
    if (StartsWithIgnoringCase(name, "trash")) {
        return Role::Trash;
    }
    return Role::OtherMailbox;
}
