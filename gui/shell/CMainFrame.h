#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class MainView;

// The fixed-size main window: its menu, the Back / Next / Save flags, the navigation between
// pages, the help and folder commands and the close confirmation.
//
// How later code plugs in: pages reach the frame through CMainFrame::Instance() and call
// SetBackEnabled / SetNextEnabled / SetSaveEnabled when they are set up; the folder tree calls
// SetSaveEnabled after every tick. The save flow installs itself once with SetSaveCommand; until
// then Save does nothing. The save option dialog asks BrowseForDestination for a folder.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame();
    ~CMainFrame() override;

    // The one main window while it exists, else nullptr.
    [[nodiscard]] static CMainFrame* Instance();
    // Runs on Save (menu and banner); process-wide, an empty function removes it.
    static void SetSaveCommand(std::function<void(CMainFrame& frame)> command);

    void SetBackEnabled(bool enable);
    void SetNextEnabled(bool enable);
    // Also stores the flag in SharedSettings::SaveEnabled.
    void SetSaveEnabled(bool enable);
    [[nodiscard]] bool IsBackEnabled() const { return m_backEnabled; }
    [[nodiscard]] bool IsNextEnabled() const { return m_nextEnabled; }
    [[nodiscard]] bool IsSaveEnabled() const { return m_saveEnabled; }

    // The folder browser for the destination of a save; empty when cancelled.
    [[nodiscard]] QString BrowseForDestination();

    // The commands of the menu and the banner.
    void OnBack();
    void OnNext();
    void OnSave();
    void OnOpenRecoveredFolder();
    void OnImportRecoveredFile();
    void OnHelpManual();
    void OnAbout();
    // The banner's buttons arrive here by command id.
    void OnCommand(int commandId);

    // Applies the enable rules to the menu items (also done each time a menu opens).
    void UpdateCommandStates();

    [[nodiscard]] MainView* View() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();

    bool m_backEnabled = false;
    bool m_nextEnabled = false;
    bool m_saveEnabled = false;
    MainView* m_view = nullptr;
    QAction* m_back = nullptr;
    QAction* m_next = nullptr;
    QAction* m_save = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_importFile = nullptr;
};
