#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "gui/recovery/SourcePanes.h"

class GradientButton;
class CTxStaticWnd;

// The "Find" tab of the recovery page: Browse picks mailbox files in the open-file dialog, Find
// searches a drive for them (CFindDlg). Every file chosen either way joins ChosenFiles, and after
// each Browse or Find the folder tree is cleared and rebuilt from the whole list, so mailboxes
// from several places can be gathered before they are recovered. The list may be shared with
// the Find tabs built before and after this one: a tab built over files chosen earlier shows them
// in the tree at once. The page draws nothing itself.
class CFindView : public QWidget {
    Q_OBJECT

public:
    // Every file is offered: mailbox files have no extension, which "*.*" would hide here.
    static constexpr const char* kBrowseFilter = "Thunderbird Data Files (*)";

    // chosen: the files chosen so far, kept by the caller across tabs; null for a list of its own.
    CFindView(QWidget* parent, SourcePanes& panes,
              std::shared_ptr<std::vector<std::string>> chosen = nullptr);
    // Builds the recovery page's Find tab; the tabs one factory builds share one list of chosen
    // files, so a visit to another tab loses none of them.
    [[nodiscard]] static SourceTabFactory Factory();

    // Browse: the open-file dialog, then the tree rebuilt from ChosenFiles (cancelled or not).
    // True when the list holds files.
    bool OnBrowse();
    // Find: the search dialog, then the tree rebuilt as after Browse.
    bool OnFind();
    // Appends the files confirmed in the open-file dialog, in the order it gives them.
    void BrowseFiles();

    // Full paths chosen so far, in the order chosen, duplicates kept.
    [[nodiscard]] const std::vector<std::string>& ChosenFiles() const { return *m_chosenFiles; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool ShowChosenFiles();

    SourcePanes& m_panes;
    std::shared_ptr<std::vector<std::string>> m_chosenFiles;
    CTxStaticWnd* m_title = nullptr;
    CTxStaticWnd* m_browseLabel = nullptr;
    CTxStaticWnd* m_findLabel = nullptr;
    GradientButton* m_browse = nullptr;
    GradientButton* m_find = nullptr;
};
