#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

#include "gui/desktop/CShellOpen.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/PageHost.h"

class QAction;
class HelpWindow;
class MainView;

// The main window (starting at and never smaller than 1000 x 700): its menu, the Back / Next / Save
// flags, the navigation between pages, the help and folder commands and the close confirmation.
//
// How later code plugs in: the frame is built with the factories of the pages beyond the welcome
// page and the Save command (MainFrameParts; the program's come from RegisterPages.h). It is the
// AppShell that the page host hands to every page's factory; pages set the Back / Next / Save
// flags through it when they are set up, the folder tree sets Save after every tick. Without a
// Save command Save does nothing. The recovery page is kept while the user goes back to the welcome
// page and shown again, as it was, by Next; picking the drive road drops it.
struct MainFrameParts {
    PageHost::PageFactories pages;
    // Runs on Save (menu and banner).
    std::function<void(AppShell& shell)> save;
    // Opens with the desktop's handler; null for the desktop's own (a test hands in a recorder,
    // which outlives the frame).
    CShellOpen* desktop = nullptr;
};

class CMainFrame : public QMainWindow, public AppShell {
    Q_OBJECT

public:
    explicit CMainFrame(MainFrameParts parts = {});
    ~CMainFrame() override;

    void SetBackEnabled(bool enable) override;
    void SetNextEnabled(bool enable) override;
    void SetSaveEnabled(bool enable) override;
    void SetLastOutputFolder(const std::string& folder) override { m_lastOutputFolder = folder; }
    [[nodiscard]] std::string LastOutputFolder() const override { return m_lastOutputFolder; }
    [[nodiscard]] bool IsBackEnabled() const { return m_backEnabled; }
    [[nodiscard]] bool IsNextEnabled() const { return m_nextEnabled; }
    [[nodiscard]] bool IsSaveEnabled() const override { return m_saveEnabled; }

    void ShowPage(PageId page) override;
    [[nodiscard]] PageId CurrentPage() const override;
    [[nodiscard]] QString BrowseForDestination() override;
    void OpenRecoveredFolder() override { OnOpenRecoveredFolder(); }
    void OpenHelpManual() override { OnHelpManual(); }
    void OpenImportHelp() override { OnImportRecoveredFile(); }
    void SetCheckedMailboxesSource(CheckedMailboxesSource source) override {
        m_checkedMailboxes = std::move(source);
    }
    [[nodiscard]] std::vector<MailboxRef> CheckedMailboxes() const override {
        return m_checkedMailboxes ? m_checkedMailboxes() : std::vector<MailboxRef>{};
    }
    void SetCheckedIndexOnlySource(CheckedIndexOnlySource source) override {
        m_checkedIndexOnly = std::move(source);
    }
    [[nodiscard]] std::vector<IndexOnlyMailboxRef> CheckedIndexOnlyMailboxes() const override {
        return m_checkedIndexOnly ? m_checkedIndexOnly() : std::vector<IndexOnlyMailboxRef>{};
    }
    void SetSaveDestinationCheck(SaveDestinationCheck check) override {
        m_saveDestinationCheck = std::move(check);
    }
    [[nodiscard]] std::string SaveDestinationProblem(
        const std::string& destination) const override {
        return m_saveDestinationCheck ? m_saveDestinationCheck(destination) : std::string();
    }
    void SetOpenedMailboxRelease(std::function<void()> release) override {
        m_releaseMailbox = std::move(release);
    }
    void ReleaseOpenedMailbox() override {
        if (m_releaseMailbox) {
            m_releaseMailbox();
        }
    }
    void SetListedCount(const std::string& path, uint64_t messages) override {
        m_listedCounts[path] = messages;
    }
    [[nodiscard]] std::map<std::string, uint64_t> ListedCounts() const override {
        return m_listedCounts;
    }
    [[nodiscard]] QWidget* Window() override { return this; }
    [[nodiscard]] CShellOpen& Desktop() override { return *m_desktop; }

    // The window's place and size as the user left it last time (kept when the close is
    // confirmed); false when none was kept or it no longer fits, and the caller centres it.
    bool RestoreGeometry();

    // The commands of the menu and the banner.
    void OnBack();
    void OnNext();
    void OnSave();
    void OnOpenRecoveredFolder();
    void OnImportRecoveredFile();
    void OnHelpManual();
    void OnAbout();
    // The manual in the program's own help window, at the section with that anchor; used when
    // the desktop has no handler for it, and for the import instructions.
    void ShowHelpSection(const QString& anchor);
    [[nodiscard]] HelpWindow* Help() const;

    // Applies the enable rules to the menu items (also done each time a menu opens).
    void UpdateCommandStates() override;

    [[nodiscard]] MainView* View() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const std::function<void(AppShell& shell)> m_saveCommand;
    CShellOpen m_systemDesktop;
    CShellOpen* m_desktop;
    CheckedMailboxesSource m_checkedMailboxes;
    CheckedIndexOnlySource m_checkedIndexOnly;
    std::function<void()> m_releaseMailbox;
    SaveDestinationCheck m_saveDestinationCheck;
    std::string m_lastOutputFolder;
    std::map<std::string, uint64_t> m_listedCounts;
    void BuildMenu();

    // Set while the frame is being destroyed: the flags are no longer shown anywhere.
    bool m_closing = false;
    bool m_backEnabled = false;
    bool m_nextEnabled = false;
    bool m_saveEnabled = false;
    MainView* m_view = nullptr;
    QAction* m_back = nullptr;
    QAction* m_next = nullptr;
    QAction* m_save = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_importFile = nullptr;
    QPointer<HelpWindow> m_help;
};
