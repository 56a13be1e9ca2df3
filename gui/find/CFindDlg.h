#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/CMailboxSearch.h"
#include "engine/profiles/DriveRoots.h"
#include "gui/find/SearchJob.h"

class CFolderLabel;
class CSearchAnimation;
class GradientButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The search dialog of the "Find" tab: searches a drive (or a folder the user picks) on a worker
// thread for files whose
// names begin with the entered text, lists them (paths cut in the middle, whole as tool tips), and
// lets the user tick the ones to recover. OK appends the ticked rows' full paths to the caller's
// list.
//
// Use: construct with the caller's list and parent, exec(). Enter starts a search; the place
// and the name of the last search are offered again the next time (kept in the GUI settings).
// The dialog can be made bigger: the results take the room. While a search runs, OK, Cancel,
// Enter, Esc and the close box do nothing and a click in the results only explains why; Stop
// ends the run and keeps the rows found so far.
//
// Threads: each run is a SearchJob on a worker; its rows and folders arrive as queued signals,
// so every control is touched on the GUI thread only. Its finished signal marks the run done;
// only after that may the dialog close. Destroying the dialog during a run stops the job and
// joins its worker.
class CFindDlg : public QDialog {
    Q_OBJECT

public:
    // State images of a row: 1 the empty box (item value 0), 4 the black tick (item value 1).
    static constexpr int kStateEmpty = 1;
    static constexpr int kStateTicked = 4;

    // Where the dialog looks: the drive roots offered and the folder of identity files listed
    // when it opens. Tests give their own.
    struct Places {
        std::vector<std::string> driveRoots;
        std::string identityFolder;
    };
    [[nodiscard]] static Places SystemPlaces();

    // search: what every run walks with (the engine's walk, or a test's).
    CFindDlg(std::vector<std::string>* targetList, QWidget* parent, Places places = SystemPlaces(),
             SearchJob::Runner search = SearchJob::EngineRunner());
    ~CFindDlg() override;

    // Starts a search of the chosen drive for the entered name, or asks the running one to stop.
    // A click within kRestartGuardMs after a run ended is taken as a late Stop and ignored.
    void StartOrStopSearch();
    // The drive box's choice: the last entry, "Search in folder...", asks for a folder and adds it.
    void OnRootChosen(int index);
    static constexpr qint64 kRestartGuardMs = 500;
    static constexpr const char* kSearchInFolder = "Search in folder\u2026";
    // Appends the full paths of the ticked rows, first to last, to the target list and ends the
    // dialog with OK; false, doing nothing, while a search runs.
    bool AcceptChecked();
    // Handles a click in the result list at pos (viewport coordinates): a click on a row's state
    // image ticks or unticks it, and OK follows that row.
    void OnResultClick(const QPoint& pos);

    [[nodiscard]] bool SearchIdle() const { return !m_searching; }
    // The state image (kStateEmpty or kStateTicked) and item value of a row.
    [[nodiscard]] int StateImage(int row) const;
    [[nodiscard]] int ItemValue(int row) const;
    // Where a row's state image is drawn, in the result list's viewport coordinates.
    [[nodiscard]] QRect StateImageRect(int row) const;
    [[nodiscard]] static QRect StateImageRect(const QRect& cell);

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillDriveList();
    void RestoreLastSearch();
    void AddRoot(const std::string& root);
    void ListIdentityFiles();
    void UpdateResultTitle();
    void AddRow(const FindHit& hit);
    void TakeHits();
    void FinishSearch();

    std::vector<std::string>* m_targetList;
    Places m_places;
    const SearchJob::Runner m_search;
    std::array<QImage, 4> m_checkImages;

    QLabel* m_banner = nullptr;
    QImage m_bannerImage;
    QGroupBox* m_optionGroup = nullptr;
    QLabel* m_driveLabel = nullptr;
    QComboBox* m_driveList = nullptr;
    QLabel* m_fileNameLabel = nullptr;
    QLineEdit* m_fileNameEdit = nullptr;
    CSearchAnimation* m_animation = nullptr;
    CFolderLabel* m_currentFolder = nullptr;
    QGroupBox* m_resultGroup = nullptr;
    QTableWidget* m_resultList = nullptr;
    GradientButton* m_searchButton = nullptr;
    GradientButton* m_okButton = nullptr;
    GradientButton* m_cancelButton = nullptr;

    // From the start of a run until its job's finished signal has arrived.
    bool m_searching = false;
    QElapsedTimer m_finished;
    int m_lastRoot = 0;
    // The last run's job: joined when the next run starts or the dialog goes.
    std::unique_ptr<SearchJob> m_job;

    // How a control follows the dialog's size from its first one: by growing, by moving.
    struct Anchor {
        QWidget* widget;
        QRect first;
        bool growX, growY, moveX, moveY;
    };
    QSize m_firstSize;
    std::vector<Anchor> m_anchors;
};
