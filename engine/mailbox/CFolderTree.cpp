#include "engine/mailbox/CFolderTree.h"

#include <algorithm>

#include "engine/mailbox/MessageFolder.h"
#include "engine/platform/Directory.h"

namespace {

constexpr char kSeparator = '/';

// The entries in the order the file system returns them. A symbolic link counts as what it
// points to, except that a link to a directory is left out: following it could walk in a
// loop. Only regular files can be mailboxes (opening a FIFO would block the reader).
class CDiskFolderTreeLister final : public FolderTreeLister {
public:
    bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) override {
        std::vector<DirectoryEntry> listed;
        if (!ListDirectory(directory, listed)) {
            return false;
        }
        for (DirectoryEntry& entry : listed) {
            FolderTreeEntry out{std::move(entry.name)};
            out.isDirectory = entry.kind == EntryKind::Folder && !entry.isLink;
            out.isFile = entry.kind == EntryKind::File;
            out.isMessageFolder =
                out.isDirectory && IsMessageFolder(directory + kSeparator + out.name);
            entries.push_back(std::move(out));
        }
        return true;
    }
};

// Thunderbird names its mailboxes Inbox and Trash; the prefixes are matched ignoring ASCII
// case so that they get their own images.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(a) == lower(b);
           });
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
}

void CFolderTree::LoadFileList(const std::vector<std::string>& paths) {
    Clear();
    AddFileList(paths);
}

void CFolderTree::Clear() {
    m_items.clear();
    m_root = kNoItem;
    m_sourceRoot.clear();
}

void CFolderTree::AddProfileFolders() {
    std::vector<FolderTreeEntry> entries;
    if (!m_lister->List(m_sourceRoot, entries)) {
        return;
    }
    // Files directly in the source root are not mail folders and are not shown.
    for (const FolderTreeEntry& entry : entries) {
        if (!entry.isDirectory) {
            continue;
        }
        const ItemId root = EnsureRoot();
        const ItemId folder = InsertTreeNode(entry.name, root, kImageFolder, Kind::Folder);
        WalkMailFolder(m_sourceRoot + entry.name, folder);
        At(folder).expanded = true;
        if (GetItem(folder).children.empty()) {
            // Nothing was inserted since the folder, so it is the last item of all.
            At(root).children.pop_back();
            m_items.pop_back();
        }
    }
    if (m_root != kNoItem) {
        At(m_root).expanded = true;
    }
}

void CFolderTree::WalkMailFolder(const std::string& directory, ItemId parent) {
    std::vector<FolderTreeEntry> entries;
    if (!m_lister->List(directory, entries)) {
        return;
    }
    // Each entry goes under this call's parent, whatever directories were walked before it.
    for (const FolderTreeEntry& entry : entries) {
        if (entry.isDirectory && entry.isMessageFolder) {
            // Its cur/ and tmp/ are the store's own; its sub-folders lie beside it in NAME.sbd.
            InsertTreeNode(entry.name, parent, MailboxImage(entry.name), Kind::Mailbox);
            At(parent).expanded = true;
        } else if (entry.isDirectory) {
            const ItemId folder = InsertTreeNode(entry.name, parent, kImageFolder, Kind::Folder);
            WalkMailFolder(directory + kSeparator + entry.name, folder);
        } else if (entry.isFile && entry.name.find('.') == std::string::npos) {
            // Mailboxes have no extension; Inbox.msf and the like are index files.
            InsertTreeNode(entry.name, parent, MailboxImage(entry.name), Kind::Mailbox);
            At(parent).expanded = true;
        }
    }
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
            InsertTreeNode(path, root, kImageLetter, Kind::Mailbox);
        }
    }
    if (m_root != kNoItem) {
        At(m_root).expanded = true;
    }
}

CFolderTree::ItemId CFolderTree::InsertTreeNode(std::string text, ItemId parent, int image,
                                                Kind kind) {
    const auto id = static_cast<ItemId>(m_items.size());
    m_items.push_back(Item{kind, std::move(text), image, false, false, parent, {}});
    if (parent != kNoItem) {
        At(parent).children.push_back(id);
    }
    return id;
}

CFolderTree::ItemId CFolderTree::EnsureRoot() {
    if (m_root == kNoItem) {
        m_root = InsertTreeNode(std::string(kRootText), kNoItem, kImageFolder, Kind::Root);
    }
    return m_root;
}

std::string CFolderTree::GetItemPath(ItemId item) const {
    std::vector<const std::string*> texts;
    for (ItemId at = item; IsValid(at) && at != m_root; at = GetItem(at).parent) {
        texts.push_back(&GetItem(at).text);
    }
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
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
        return item.checked && item.kind == Kind::Mailbox && item.children.empty();
    });
}

void CFolderTree::Tick(ItemId item) {
    if (IsValid(item)) {
        SetTicked(item, !GetItem(item).checked);
    }
}

void CFolderTree::SetTicked(ItemId item, bool ticked) {
    if (!IsValid(item)) {
        return;
    }
    SetSubtree(item, ticked);
    for (ItemId up = GetItem(item).parent; up != kNoItem; up = GetItem(up).parent) {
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
    return {m_sourceRoot + relative, relative,
            m_sourceRoot.empty() ? MailboxKind::PickedFile : MailboxKind::ProfileMailbox};
}

std::vector<MailboxRef> CFolderTree::CheckedMailboxes() const {
    std::vector<MailboxRef> out;
    if (m_root == kNoItem) {
        return out;
    }
    std::vector<ItemId> stack{m_root};
    while (!stack.empty()) {
        const ItemId id = stack.back();
        stack.pop_back();
        const Item& item = GetItem(id);
        if (item.checked && item.kind == Kind::Mailbox && item.children.empty()) {
            if (!GetItemPath(id).empty()) {
                out.push_back(MailboxAt(id));
            }
        }
        stack.insert(stack.end(), item.children.rbegin(), item.children.rend());
    }
    return out;
}

int CFolderTree::MailboxImage(std::string_view name) {
    if (StartsWithIgnoringCase(name, "inbox")) {
        return kImageInbox;
    }
    if (StartsWithIgnoringCase(name, "trash")) {
        return kImageTrash;
    }
    return kImageLetter;
}
