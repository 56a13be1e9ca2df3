#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mailbox/MailFolderNames.h"
#include "engine/mailbox/MailboxRef.h"

// One entry of a directory listing, in the order the file system returned it.
struct FolderTreeEntry {
    std::string name;
    bool isDirectory = false;  // a directory, or a link to one that the walk may follow
    bool isFile = false;       // a regular file (after following a symbolic link)
    // A directory holding cur/ or new/: a folder of the one-file-per-message store, shown as a
    // mailbox.
    bool isMessageFolder = false;
};

// Lists one directory; tests put a fake here to fix the listing order.
class FolderTreeLister {
public:
    virtual ~FolderTreeLister() = default;
    // Called before each load: a lister that guards against walking a folder twice forgets
    // what it saw.
    virtual void BeginWalk() {}
    // Why the walk must not enter directory at all (a system folder such as /proc); empty when
    // it may.
    [[nodiscard]] virtual std::string RefusedFolder(const std::string& /*directory*/) { return {}; }
    // False (errno set) when the directory cannot be listed. "." and ".." are not reported.
    virtual bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) = 0;
};

// The folder tree of a mail directory (folder mode) or of a list of mailbox files (file-list
// mode): items with a tick flag each. In folder mode there is one item per folder, as Thunderbird
// shows it: a mailbox NAME and its sub-folder directory NAME.sbd are one item whose children are
// the directory's folders, a NAME.sbd without its mailbox is a folder shown as NAME, and siblings
// come in Thunderbird's order (ComesBeforeInFolderPane), the leftovers after them. A file list
// keeps the order the files were given in.
//
// Calling order: LoadFolder or LoadFileList (each replaces the whole content, all unticked),
// then Tick items and read them back; CheckedMailboxes gives what a save walks. Clear empties
// the tree and forgets its root, so a save started after a clear finds nothing. Loading reads
// the first bytes of every mailbox file (to refuse what is not mail), so it belongs on a worker
// for a large tree; the object is used from one thread at a time.
//
// A folder is what Thunderbird shows as one: every regular file except index and support files
// (MailFolderNames.h), whatever dots its name holds, and the directories beside them (NAME.sbd).
// In a profile's other folders (storage/, extensions/, ...) only names without a dot count.
// What a cut-short compaction, save or sync left behind (.compact-temp/, nstmp, *.tmp, conflict
// copies, *.bak) is listed too, marked with what it is. A NAME.msf that still lists messages while
// its mailbox is gone or empty is listed as that mailbox, marked kIndexOnlyMailboxNote. Links to
// directories are followed inside the tree, each folder walked once (loops end there), never into
// /proc, /sys or /dev.
class CFolderTree {
public:
    using ItemId = int32_t;
    static constexpr ItemId kNoItem = -1;
    static constexpr std::string_view kRootText = "Root";
    static constexpr std::string_view kIndexOnlyMailboxNote =
        "only its index remains: the message texts are lost";
    // An index-only mailbox whose messages' text Thunderbird's search database still holds.
    static constexpr std::string_view kRebuildableMailboxNote =
        "only its indexes remain: the message texts are rebuilt from the search index";

    enum class Kind { Root, Folder, Mailbox };
    // What an item stands for, which the view shows with its own picture: a folder, the Inbox,
    // the Trash, or any other mailbox.
    enum class Role { Folder, Inbox, Trash, OtherMailbox };

    struct Item {
        Kind kind = Kind::Folder;
        std::string text;  // the name shown: a folder's NAME, even when its directory is NAME.sbd
        // The item's own name on disk when it is not text (the directory "NAME.sbd" of a folder
        // shown as "NAME"); empty when it is text.
        std::string diskName;
        // The directory on disk holding a mailbox's children ("NAME.sbd"); empty for a mailbox
        // without sub-folders and for a folder, whose children are in its own directory.
        std::string subfolders;
        Role role = Role::Folder;
        bool checked = false;
        bool expanded = false;
        ItemId parent = kNoItem;
        std::vector<ItemId> children;
        // Why the folder (for a mailbox: its NAME.sbd) could not be listed ("folder unreadable:
        // permission denied"); empty when it could. Such an item shows no children, which may
        // hide mailboxes.
        std::string unreadable;
        // What a leftover is (a mailbox, or the .compact-temp folder holding them); None for
        // Thunderbird's own folders.
        RecoveryCandidate candidate = RecoveryCandidate::None;
        // What the item is, in words, when it is not an ordinary folder or mailbox ("left by an
        // interrupted compaction", "tmp/ holds possibly incomplete messages"); empty otherwise.
        std::string note;
        // Why the mailbox will not be read ("not a mailbox: the file looks like a JPEG image");
        // empty when it is mail. The save reports it as a failed row and writes nothing.
        std::string refused;
        // A mailbox only its indexes still speak for (the file is gone or empty): opening it
        // lists the index's rows, but there is no message text to split, so the save walk
        // leaves it out (CheckedIndexOnlyMailboxes lists it for a save that rebuilds it).
        bool indexOnly = false;
        // Of an index-only mailbox: the profile's search database holds its messages' text
        // (note kRebuildableMailboxNote).
        bool rebuildable = false;
    };

    CFolderTree();
    // lister may be null for the real file system.
    explicit CFolderTree(std::unique_ptr<FolderTreeLister> lister);
    ~CFolderTree();
    CFolderTree(const CFolderTree&) = delete;
    CFolderTree& operator=(const CFolderTree&) = delete;

    // Folder mode: the source root becomes directory + "/" and the profile's folders are added.
    void LoadFolder(const std::string& directory);
    // File-list mode: one mailbox item per distinct path, directly under the root.
    void LoadFileList(const std::vector<std::string>& paths);
    // Whether the index file at indexPath remembers a message not deleted on purpose (an emptied
    // Trash's index does not). The walk asks it only for a NAME.msf whose mailbox is gone or
    // empty; the reader lives above this folder, so the caller passes it. Unset, no mailbox is
    // marked index-only.
    using IndexCheck = std::function<bool(const std::string& indexPath)>;
    void SetIndexCheck(IndexCheck check) { m_indexCheck = std::move(check); }
    // The folders (paths below the source root, "Mail/Local Folders/Inbox") whose messages the
    // profile's search database still holds; the reader lives above this folder, so the caller
    // passes it. Asked once per LoadFolder: such a folder whose mailbox is gone is listed as an
    // index-only mailbox marked kRebuildableMailboxNote (created where the walk found nothing),
    // as its list rebuilds the messages from there. Unset, nothing is added.
    using SearchIndexFolders =
        std::function<std::vector<std::string>(const std::string& sourceRoot)>;
    void SetSearchIndexFolders(SearchIndexFolders folders) {
        m_searchIndexFolders = std::move(folders);
    }
    // Removes every item and forgets the root and the source root.
    void Clear();

    void AddProfileFolders();
    void WalkMailFolder(const std::string& directory, ItemId parent);
    // Inserts a mailbox item for the file name in directory, with its candidate, note and, when it
    // is not mail, the reason.
    ItemId InsertMailboxFile(const std::string& directory, const std::string& name, ItemId parent,
                             RecoveryCandidate candidate);
    void AddFileList(const std::vector<std::string>& paths);
    ItemId InsertTreeNode(std::string text, ItemId parent, Role role, Kind kind);

    // The item's path relative to the source root, as on disk ("Mail/Local Folders/Inbox",
    // "Mail/Local Folders/Inbox.sbd/Work"); in file-list mode the file's full path; empty for the
    // root.
    [[nodiscard]] std::string GetItemPath(ItemId item) const;
    // The directory holding the item's children, relative to the source root: a folder's own
    // path, a mailbox's NAME.sbd ("Mail/Local Folders/Inbox.sbd"); empty for the root.
    [[nodiscard]] std::string GetChildrenPath(ItemId item) const;
    // True when some ticked mailbox has a file to save (index-only ones do not count).
    [[nodiscard]] bool HasCheckedMailbox() const;
    // Whether a tick reaches below the item: a mailbox's sub-folders are ticked with it unless
    // only the mailbox itself is meant.
    enum class TickScope { WithChildren, ItemOnly };
    // Flips the item's tick and applies it to the item, its descendants and its ancestors.
    void Tick(ItemId item);
    // Sets the tick (ticking an unticked item or unticking a ticked one, as Tick does). A folder
    // above follows its children (ticked when all are); a mailbox above keeps its own tick, as it
    // stands for its own messages too.
    void SetTicked(ItemId item, bool ticked, TickScope scope = TickScope::WithChildren);
    // A folder that could not be listed: its path relative to the source root (the source root
    // itself when that could not be listed) and the reason.
    struct UnreadableFolder {
        std::string path;
        std::string reason;
    };
    // Every folder whose listing failed, in tree order.
    [[nodiscard]] std::vector<UnreadableFolder> UnreadableFolders() const;
    // Every ticked mailbox in tree order; children count whether or not their parent is ticked.
    // An index-only mailbox is left out: it has no message to save.
    // A ticked folder that could not be listed is in the list too, with its unreadableReason,
    // so that the save names it.
    [[nodiscard]] std::vector<MailboxRef> CheckedMailboxes() const;
    // Every ticked index-only mailbox in tree order, which CheckedMailboxes leaves out: the
    // messages of a rebuildable one can be saved as rebuilt from the search database; the others
    // have nothing to save.
    [[nodiscard]] std::vector<IndexOnlyMailboxRef> CheckedIndexOnlyMailboxes() const;
    // The mailbox the item shows, as the split, the preview and the export take it; item must
    // be a valid mailbox item. A leftover in .compact-temp is saved beside the folder holding
    // .compact-temp, as "NAME (from .compact-temp)".
    [[nodiscard]] MailboxRef MailboxAt(ItemId item) const;

    // The mailbox's role for a file name, from its first five characters.
    [[nodiscard]] static Role MailboxRole(std::string_view name);

    [[nodiscard]] ItemId Root() const { return m_root; }
    [[nodiscard]] const std::string& SourceRoot() const { return m_sourceRoot; }
    [[nodiscard]] bool IsValid(ItemId item) const {
        return item >= 0 && static_cast<size_t>(item) < m_items.size();
    }
    // item must be valid.
    [[nodiscard]] const Item& GetItem(ItemId item) const {
        return m_items[static_cast<size_t>(item)];
    }
    [[nodiscard]] size_t ItemCount() const { return m_items.size(); }

private:
    Item& At(ItemId item) { return m_items[static_cast<size_t>(item)]; }
    ItemId EnsureRoot();
    void MarkIndexOnly(ItemId item);
    void AddSearchIndexFolders(const std::vector<std::string>& folders);
    [[nodiscard]] ItemId ChildNamed(ItemId parent, std::string_view text, Kind kind) const;
    // Calls visit for every item from the root down, each before its children, in shown order.
    void ForEachInTreeOrder(const std::function<void(ItemId id, const Item& item)>& visit) const;
    // The child of parent whose children are in the directory named directory, made when none.
    ItemId DirectoryItem(ItemId parent, const std::string& directory);
    [[nodiscard]] bool IndexHasRows(const std::string& indexPath) const;
    void SetSubtree(ItemId item, bool checked);
    // Inserts a mailbox for each NAME.msf of entries that still lists messages while NAME is not
    // among names (the directory's entries).
    void AddIndexOnlyMailboxes(const std::string& directory, ItemId parent,
                               const std::vector<FolderTreeEntry>& entries,
                               const std::set<std::string_view>& names);
    // Walks the NAME.sbd directories of directory into the mailbox NAME beside them, or into a
    // folder NAME of their own.
    void WalkSubfolderDirectories(const std::string& directory, ItemId parent,
                                  const std::vector<const FolderTreeEntry*>& subfolderDirectories);
    // Puts the item's children in Thunderbird's order, leftovers after its own folders.
    void SortChildren(ItemId parent);
    [[nodiscard]] const std::string& NameOnDisk(ItemId item) const;

    std::unique_ptr<FolderTreeLister> m_lister;
    IndexCheck m_indexCheck;
    SearchIndexFolders m_searchIndexFolders;
    std::vector<Item> m_items;
    ItemId m_root = kNoItem;
    std::string m_sourceRoot;
    std::string m_sourceRootUnreadable;  // why the source root could not be listed
    // Walking a profile's folder other than Mail/, ImapMail/ or News/: only names without a dot
    // are mailboxes there.
    bool m_onlyNamesWithoutDot = false;
};
