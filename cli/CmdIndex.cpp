#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CliCommon.h"
#include "cli/JsonText.h"
#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/LostMessages.h"
#include "engine/indexes/MessageIndex.h"
#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/indexes/RebuiltMessage.h"
#include "engine/indexes/SearchDatabase.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/platform/Directory.h"

namespace {

void AppendField(std::string& out, std::string_view name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, text);
}

void AppendBool(std::string& out, std::string_view name, bool value) {
    out += ",\"";
    out += name;
    out += value ? "\":true" : "\":false";
}

void AppendNumber(std::string& out, std::string_view name, uint64_t value) {
    out += ",\"";
    out += name;
    out += "\":" + std::to_string(value);
}

bool Flush(std::string& out) {
    const bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return ok;
}

}  // namespace

int RunIndex(CliArgs args) {
    constexpr std::string_view kUsage = "index FILE.msf";
    if (args.size() != 1) {
        return UsageError("index takes exactly one .msf file", kUsage);
    }
    const std::string path = args[0];
    const MessageIndex index = ReadMessageIndex(path);
    if (!index.ok) {
        return Fail(index.reason);
    }
    std::string out;
    size_t n = 0;
    for (const IndexedMessage& row : index.messages) {
        out += "{\"n\":" + std::to_string(++n);
        AppendNumber(out, "key", row.key);
        AppendField(out, "from", row.FromText());
        AppendField(out, "to", row.ToText());
        AppendField(out, "cc", row.ccList);
        AppendField(out, "subject", row.SubjectText());
        AppendField(out, "date", row.DateText());
        AppendField(out, "messageId", row.messageId);
        AppendNumber(out, "size", row.size);
        AppendNumber(out, "lines", row.numLines);
        AppendField(out, "storeToken", row.storeToken);
        AppendNumber(out, "flags", row.flags);
        AppendBool(out, "read", row.Read());
        AppendBool(out, "replied", row.Replied());
        AppendBool(out, "flagged", row.Flagged());
        AppendBool(out, "attachments", row.HasAttachment());
        AppendField(out, "keywords", row.keywords);
        AppendField(out, "preview", row.preview);
        out += "}\n";
        if (out.size() >= (1u << 20) && !Flush(out)) {
            return Fail("cannot write to standard output");
        }
    }
    if (!Flush(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    if (index.cut) {
        return Fail(path + ": " + index.reason);
    }
    return kExitOk;
}

int RunGloda(CliArgs args) {
    constexpr std::string_view kUsage = "gloda DB";
    if (args.size() != 1) {
        return UsageError("gloda takes exactly one search database", kUsage);
    }
    const std::string path = args[0];
    if (KindOfPath(path) != EntryKind::File) {
        return Fail(path + ": no such file");
    }
    const SearchDatabase db = ReadSearchDatabase(path);
    if (!db.ok) {
        return Fail(db.reason);
    }
    std::string out;
    for (const SearchIndexedMessage& message : db.messages) {
        out += "{\"id\":" + std::to_string(message.id);
        AppendField(out, "folder", FolderPathOfUri(message.folderUri));
        AppendField(out, "folderUri", message.folderUri);
        out += ",\"messageKey\":" + std::to_string(message.messageKey);
        AppendField(out, "messageId", message.messageId);
        IndexedMessage dated;
        dated.date = message.date;
        AppendField(out, "date", dated.DateText());
        AppendBool(out, "deleted", message.deleted);
        AppendField(out, "from", message.author);
        AppendField(out, "to", message.recipients);
        AppendField(out, "subject", message.subject);
        AppendField(out, "body", message.body);
        out += ",\"attachments\":[";
        for (size_t i = 0; i < message.attachmentNames.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendJsonString(out, message.attachmentNames[i]);
        }
        out += "]}\n";
        if (out.size() >= (1u << 20) && !Flush(out)) {
            return Fail("cannot write to standard output");
        }
    }
    if (!Flush(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    return kExitOk;
}

int ListIndexOnlyRows(const std::string& path, MailboxMessages* messages, size_t firstN) {
    const std::string indexPath = IndexPathFor(path);
    if (KindOfPath(indexPath) != EntryKind::File) {
        return kExitOk;
    }
    // An index that cannot be read costs no mail: the mailbox's own rows stand, and a note says
    // why nothing was compared.
    const MessageIndex index = ReadMessageIndex(indexPath);
    if (!index.ok) {
        std::fprintf(stderr, "mailvane-cli: note: %s: %s\n", indexPath.c_str(),
                     index.reason.c_str());
        return kExitOk;
    }
    if (index.cut) {
        std::fprintf(stderr, "mailvane-cli: note: %s: %s\n", indexPath.c_str(),
                     index.reason.c_str());
    }
    std::vector<MailboxEntry> entries;
    std::string problem;
    if (messages != nullptr && !ReadMailboxEntries(*messages, entries, problem)) {
        return Fail(problem);
    }
    const IndexLedger ledger = CompareWithMailbox(index, entries);
    std::vector<bool> withText(ledger.indexOnly.size(), false);
    std::string databasePath;
    std::string relativeFolder;
    if (!ledger.indexOnly.empty() && SearchDatabaseAvailable() &&
        FindSearchDatabaseFor(path, databasePath, relativeFolder)) {
        const SearchDatabase db = ReadSearchDatabase(databasePath, SearchRead::KeysOnly);
        if (db.ok) {
            withText = IndexOnlyRowsWithText(db, relativeFolder, index, ledger);
        }
    }
    std::string out;
    for (size_t i = 0; i < ledger.indexOnly.size(); ++i) {
        const IndexedMessage& row = index.messages[ledger.indexOnly[i]];
        out += "{\"n\":" + std::to_string(firstN + i);
        AppendNumber(out, "offset", row.StoreOffset().value_or(0));
        AppendNumber(out, "length", row.size);
        AppendField(out, "from", row.FromText());
        AppendField(out, "to", row.ToText());
        AppendField(out, "subject", row.SubjectText());
        AppendField(out, "date", row.DateText());
        AppendBool(out, "attachments", row.HasAttachment());
        AppendBool(out, "deleted", false);
        AppendBool(out, "damaged", false);
        AppendBool(out, "indexOnly", true);
        AppendField(out, "note", withText[i] ? kIndexOnlyFoundNote : kIndexOnlyNote);
        out += "}\n";
    }
    if (!Flush(out) || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    const size_t lost = ledger.indexOnly.size();
    if (lost > 0) {
        const auto found = static_cast<size_t>(std::count(withText.begin(), withText.end(), true));
        return Fail(std::to_string(lost) + (lost == 1 ? " message" : " messages") + " of " + path +
                    " only in its index, their text lost" +
                    (found > 0 ? " (" + std::to_string(found) + " found in the search database)"
                               : std::string()));
    }
    return kExitOk;
}

int SaveRebuiltFromIndex(const std::string& profile, const std::vector<MailboxRef>& ticked,
                         bool everyFolder, const std::string& root) {
    const std::string databasePath = SearchDatabasePathIn(profile);
    if (KindOfPath(databasePath) != EntryKind::File) {
        std::fprintf(stderr, "no search database in %s: nothing to rebuild\n", profile.c_str());
        return kExitOk;
    }
    ProfileSearchIndex search(databasePath);
    if (!search.Keys().ok) {
        return Fail(search.Keys().reason);
    }
    bool allSaved = true;
    uint64_t rebuilt = 0;
    for (const std::string& folder : FoldersInSearchDatabase(search.Keys())) {
        bool wanted = everyFolder;
        for (const MailboxRef& mailbox : ticked) {
            wanted = wanted || mailbox.relativePath == folder;
        }
        if (!wanted) {
            continue;
        }
        // The mailbox's own messages were saved as they are; only what it lost is rebuilt, as
        // the GUI's save rebuilds it.
        FolderLosses losses;
        std::string reason;
        if (!ReadFolderLosses(profile + "/" + folder, &search, folder, losses, reason)) {
            // A mailbox that cannot be read tells nothing of what it lost; the others go on.
            allSaved = false;
            const std::string line =
                "Fail\t\t" + LineField(folder) + '\t' + LineField(reason) + '\n';
            std::fputs(line.c_str(), stdout);
            continue;
        }
        if (!losses.searchProblem.empty()) {
            return Fail(losses.searchProblem);
        }
        if (losses.rebuilt.empty()) {
            continue;
        }
        const RebuiltSaveResult saved = SaveRebuiltMessages(losses.rebuilt, folder, root);
        rebuilt += saved.written;
        allSaved = allSaved && saved.ok;
        const std::string line = std::string(saved.ok ? "Rebuilt" : "Fail") + '\t' +
                                 LineField(saved.folder) + '\t' + LineField(folder) + '\t' +
                                 LineField(saved.ok ? std::to_string(saved.written) + " messages " +
                                                          std::string(kRebuiltNote)
                                                    : saved.reason) +
                                 '\n';
        std::fputs(line.c_str(), stdout);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Rebuilt %llu messages from the search index\n",
                 static_cast<unsigned long long>(rebuilt));
    return allSaved ? kExitOk : Fail("some rebuilt messages could not be saved");
}
