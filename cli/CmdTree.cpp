#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "cli/CliCommon.h"
#include "engine/indexes/IndexLedger.h"
#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "engine/mailbox/SaveWalk.h"
#include "engine/platform/Directory.h"

namespace {

using ItemId = CFolderTree::ItemId;

// The tree's text of a listed file: its full path, as the GUI's file dialog gives it, in UTF-8
// with "/" between the names (a std::filesystem narrow string is in the ANSI code page on
// Windows, hence the u8 forms).
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(
        std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error) {
        return path;
    }
    const std::u8string full = absolute.lexically_normal().generic_u8string();
    return std::string(full.begin(), full.end());
}

std::vector<std::string> FullPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        out.push_back(FullPath(path));
    }
    return out;
}

// One line per item; a leftover or a file that is not mail says so in brackets after its name
// ("Inbox.tmp  [temporary copy]").
void PrintItem(const CFolderTree& tree, ItemId id, size_t depth, std::string& out) {
    const CFolderTree::Item& item = tree.GetItem(id);
    out.append(depth * 2, ' ');
    out += LineField(item.text);
    std::string remark = item.note;
    if (!item.refused.empty()) {
        remark += remark.empty() ? item.refused : "; " + item.refused;
    }
    if (!remark.empty()) {
        out += "  [" + LineField(remark) + "]";
    }
    out += '\n';
    for (const ItemId child : tree.GetItem(id).children) {
        PrintItem(tree, child, depth + 1, out);
    }
}

// The end of a long mailbox path, which names it best in the bar's short label.
std::string BarLabel(const std::string& phase, const std::string& name) {
    constexpr size_t kRoom = 28;  // the bar shows 40 characters of its label
    return phase + " " + (name.size() > kRoom ? "..." + name.substr(name.size() - kRoom) : name);
}

// Shows one bar at a time on standard error; each new phase clears the previous bar.
class CProgressRelay final : public ProgressSink {
public:
    void Start(std::string label) {
        m_bar.reset();
        m_bar.emplace(std::move(label));
    }
    void Stop() { m_bar.reset(); }
    void OnProgress(int percent) override {
        if (m_bar) {
            m_bar->OnProgress(percent);
        }
    }

private:
    std::optional<CTerminalProgress> m_bar;
};

struct ExportArgs {
    std::string dest;
    std::optional<std::string> profile;
    std::optional<std::vector<std::string>> files;
    std::vector<std::string> mailboxes;
    SaveFormat format = SaveFormat::EmlFiles;
    bool withIndex = false;  // also save what the search database can rebuild
};

// Empty text on success, else the usage error.
std::string ParseExportArgs(CliArgs args, ExportArgs& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--dest" && hasValue) {
            out.dest = args[++i];
        } else if (arg == "--profile" && hasValue) {
            out.profile = args[++i];
        } else if (arg == "--format" && hasValue) {
            const std::string_view format = args[++i];
            if (format == "eml") {
                out.format = SaveFormat::EmlFiles;
            } else if (format == "mbox") {
                out.format = SaveFormat::Mbox;
            } else {
                return "--format takes eml or mbox, not '" + std::string(format) + "'";
            }
        } else if (arg == "--with-index") {
            out.withIndex = true;
        } else if (arg == "--mailbox" && hasValue) {
            out.mailboxes.emplace_back(args[++i]);
        } else if (arg == "--files") {
            out.files.emplace();
            while (i + 1 < args.size() && !std::string_view(args[i + 1]).starts_with("--")) {
                out.files->emplace_back(args[++i]);
            }
        } else {
            return "unexpected argument '" + std::string(arg) + "'";
        }
    }
    if (out.dest.empty()) {
        return "export needs --dest DIR";
    }
    if (out.profile.has_value() == out.files.has_value()) {
        return "export takes one of --profile DIR and --files F...";
    }
    if (out.files && out.files->empty()) {
        return "--files needs at least one file";
    }
    if (out.withIndex && !out.profile) {
        return "--with-index needs --profile DIR (the search database is the profile's)";
    }
    return {};
}

// The tree shows an unreadable folder as an empty tree; here that is an error, not an empty
// profile. Empty text when folder can be listed, else the reason.
std::string FolderError(const std::string& folder) {
    if (folder.empty() || !OpenDirectory(folder, LinkPolicy::Follow).IsOpen()) {
        return OpenErrorText(folder, folder.empty() ? ENOENT : errno);
    }
    return {};
}

// The mailbox item shown with this path, or kNoItem.
ItemId FindMailbox(const CFolderTree& tree, const std::string& path) {
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        const auto id = static_cast<ItemId>(i);
        if (tree.GetItem(id).kind == CFolderTree::Kind::Mailbox && tree.GetItemPath(id) == path) {
            return id;
        }
    }
    return CFolderTree::kNoItem;
}

}  // namespace

int RunTree(CliArgs args) {
    constexpr std::string_view kUsage = "tree DIR | tree --files F...";
    CFolderTree tree;
    tree.SetIndexCheck(&IndexRemembersMessages);
    if (args.size() == 1 && std::string_view(args[0]) != "--files") {
        if (const std::string error = FolderError(args[0]); !error.empty()) {
            return Fail(error);
        }
        tree.LoadFolder(args[0]);
    } else if (args.size() >= 2 && std::string_view(args[0]) == "--files") {
        tree.LoadFileList(FullPaths({args.begin() + 1, args.end()}));
    } else {
        return UsageError("tree takes a folder or --files and at least one file", kUsage);
    }
    std::string out;
    if (tree.Root() != CFolderTree::kNoItem) {
        PrintItem(tree, tree.Root(), 0, out);
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    // The tree is still printed: the folders that could be listed are all in it.
    for (const CFolderTree::UnreadableFolder& folder : tree.UnreadableFolders()) {
        std::fprintf(stderr, "mailvane-cli: warning: %s: %s\n", LineField(folder.path).c_str(),
                     LineField(folder.reason).c_str());
    }
    return kExitOk;
}

int RunExport(CliArgs args) {
    constexpr std::string_view kUsage =
        "export --dest DIR (--profile DIR | --files F...) [--mailbox REL]... [--format eml|mbox] "
        "[--with-index]";
    ExportArgs parsed;
    if (const std::string error = ParseExportArgs(args, parsed); !error.empty()) {
        return UsageError(error, kUsage);
    }

    CFolderTree tree;
    tree.SetIndexCheck(&IndexRemembersMessages);
    if (parsed.profile) {
        if (const std::string reason = FolderError(*parsed.profile); !reason.empty()) {
            return Fail(reason);
        }
        tree.LoadFolder(*parsed.profile);
    } else {
        tree.LoadFileList(FullPaths(*parsed.files));
    }
    if (parsed.mailboxes.empty()) {
        tree.SetTicked(tree.Root(), true);
    }
    for (const std::string& name : parsed.mailboxes) {
        const ItemId item = FindMailbox(tree, parsed.files ? FullPath(name) : name);
        if (item == CFolderTree::kNoItem) {
            return Fail("no mailbox " + name + " in the tree (see mailvane-cli tree)");
        }
        tree.SetTicked(item, true, CFolderTree::TickScope::ItemOnly);
    }
    const std::vector<MailboxRef> mailboxes = tree.CheckedMailboxes();
    if (mailboxes.empty()) {
        // A source root the walk would not enter (/proc) says why rather than "nothing".
        const auto unreadable = tree.UnreadableFolders();
        return Fail(tree.Root() == CFolderTree::kNoItem && !unreadable.empty()
                        ? unreadable.front().path + ": " + unreadable.front().reason
                        : std::string("no mailbox to export"));
    }

    // Refused up front, in words, before anything is written.
    if (const std::string reason = CheckSaveDestination(parsed.dest, mailboxes); !reason.empty()) {
        return Fail(reason);
    }
    NewRecoveredRoot created = CreateRecoveredRoot(parsed.dest);
    if (created.path.empty()) {
        return Fail(created.error);
    }
    const std::string& root = created.path;
    CProgressRelay progress;
    bool outputOk = true;
    SaveWalkHooks hooks;
    hooks.exportProgress = &progress;
    hooks.startStep = [&](const MailboxRef& mailbox, SaveStep step) {
        progress.Start(
            BarLabel(step == SaveStep::Split ? "split" : "export", mailbox.relativePath));
    };
    hooks.addLogRow = [&](const SaveLogRow& row) {
        progress.Stop();
        // A saved mailbox that is not whole says why where a failure would.
        std::string reason = row.reason;
        if (!row.warning.empty()) {
            reason = "warning: " + row.warning + (reason.empty() ? "" : "; " + reason);
        }
        const std::string line =
            std::string(row.success ? "Success" : "Fail") + '\t' +
            LineField(row.mailboxFolder.empty() ? row.outputFolder : row.mailboxFolder) + '\t' +
            LineField(row.mailbox) + '\t' + LineField(reason) + '\n';
        // A closed standard output never stops the save; the error is reported at the end.
        if (outputOk) {
            outputOk = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                       std::fflush(stdout) == 0;
        }
    };
    const SaveWalkResult result =
        SaveCheckedMailboxes(mailboxes, created.folder, hooks, parsed.format);
    // A save whose every mailbox was refused leaves no empty root behind.
    created.folder.RemoveIfEmpty();
    std::fprintf(stderr, "%s\n", result.TotalsText().c_str());
    const int rebuiltCode = parsed.withIndex ? SaveRebuiltFromIndex(*parsed.profile, mailboxes,
                                                                    parsed.mailboxes.empty(), root)
                                             : kExitOk;
    if (!outputOk) {
        return Fail("cannot write the log to standard output; the save went on into " + root);
    }
    if (!result.AllSaved()) {
        return Fail("some mailboxes could not be exported");
    }
    if (!result.AllWhole()) {
        return Fail("some mailboxes were saved with warnings");
    }
    return rebuiltCode;
}
