/*
 * Provides a desktop handler and an application shell for testing pages and dialogs without the
 * main window. Each override either records its call in a public field that tests read directly,
 * or returns what a test stored there. The function-valued setters keep the callable, and the
 * matching getters call it only when one is set, otherwise returning an empty result. The shell
 * owns one desktop recorder and hands it out by reference, so a test can set its answer and
 * inspect the addresses it was given.
 */
#pragma once

#include <QString>

#include <vector>

#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/shell/AppShell.h"

namespace testing_support {

// The desktop's handler for a test: records every address and answers with answer, starting no
// program.
class CDesktopRecorder final : public CShellOpen {
public:
    // Appends before answering, so an address is recorded even when answer is false.
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

// The shell for a page or dialog built without the main window: it records what it is asked.
// The folder browser goes through the file dialogs' test seam, as the main window's does.
class CShellStandIn final : public AppShell {
public:
    void SetBackEnabled(bool enable) override { back = enable; }
    void SetNextEnabled(bool enable) override { next = enable; }
    void SetSaveEnabled(bool enable) override { save = enable; }
    [[nodiscard]] bool IsSaveEnabled() const override { return save; }
    void SetLastOutputFolder(const std::string& folder) override { lastOutputFolder = folder; }
    [[nodiscard]] std::string LastOutputFolder() const override { return lastOutputFolder; }
    // Records each request in order in shown, repeats included, while current holds only the
    // latest.
    void ShowPage(PageId page) override {
        shown.push_back(page);
        current = page;
    }
    [[nodiscard]] PageId CurrentPage() const override { return current; }
    // Passes a null parent, which matches Window returning null here; the answer comes from the
    // file dialogs' queued folder answers.
    [[nodiscard]] QString BrowseForDestination() override {
        return CFileDialogs::BrowseForFolder(nullptr,
                                             "Select destination path to save recovered file.");
    }
    void OpenRecoveredFolder() override { ++folderOpens; }
    void OpenHelpManual() override { ++manualOpens; }
    // Counts into the same counter as OpenHelpManual, so tests see both requests as one tally.
    void OpenImportHelp() override { ++manualOpens; }
    void UpdateCommandStates() override { ++commandUpdates; }
    void SetCheckedMailboxesSource(CheckedMailboxesSource source) override {
        checkedSource = std::move(source);
    }
    [[nodiscard]] std::vector<MailboxRef> CheckedMailboxes() const override {
        // With no source set, this returns an empty list rather than calling an empty function.
        return checkedSource ? checkedSource() : std::vector<MailboxRef>{};
    }
    void SetCheckedIndexOnlySource(CheckedIndexOnlySource source) override {
        indexOnlySource = std::move(source);
    }
    [[nodiscard]] std::vector<IndexOnlyMailboxRef> CheckedIndexOnlyMailboxes() const override {
        return indexOnlySource ? indexOnlySource() : std::vector<IndexOnlyMailboxRef>{};
    }
    void SetSaveDestinationCheck(SaveDestinationCheck check) override {
        destinationCheck = std::move(check);
    }
    [[nodiscard]] std::string SaveDestinationProblem(
        const std::string& destination) const override {
        return destinationCheck ? destinationCheck(destination) : std::string();
    }
    void SetOpenedMailboxRelease(std::function<void()> release) override {
        releaseMailbox = std::move(release);
    }
    // Does nothing when no release callable has been set.
    void ReleaseOpenedMailbox() override {
        if (releaseMailbox) {
            releaseMailbox();
        }
    }
    // A second count for the same path replaces the first.
    void SetListedCount(const std::string& path, uint64_t messages) override {
        listedCounts[path] = messages;
    }
    [[nodiscard]] std::map<std::string, uint64_t> ListedCounts() const override {
        return listedCounts;
    }
    // There is no window, so code that parents dialogs on it receives null.
    [[nodiscard]] QWidget* Window() override { return nullptr; }
    [[nodiscard]] CShellOpen& Desktop() override { return desktop; }

    bool back = false;
    bool next = false;
    bool save = false;
    std::string lastOutputFolder;
    // Stays None until the first ShowPage call.
    PageId current = PageId::None;
    std::vector<PageId> shown;
    int folderOpens = 0;
    int manualOpens = 0;
    int commandUpdates = 0;
    CheckedMailboxesSource checkedSource;
    CheckedIndexOnlySource indexOnlySource;
    std::function<void()> releaseMailbox;
    SaveDestinationCheck destinationCheck;
    std::map<std::string, uint64_t> listedCounts;
    CDesktopRecorder desktop;
};

}  // namespace testing_support
