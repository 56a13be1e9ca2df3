#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "engine/profiles/ProfileDiscovery.h"
#include "engine/profiles/ProfileSearch.h"
#include "gui/recovery/SourcePanes.h"

class CTxStaticWnd;
class ProfileSearchJob;
class QComboBox;
class QProgressBar;
class QPushButton;

// The "Profiles" tab of the recovery page: a user box listing the user folders beside the
// logged-on user's home, and a profile box listing the Thunderbird profiles of the chosen user.
// Choosing a profile hands its directory to the folder tree. The page draws nothing itself.
//
// The "From" box above them says where the users come from: "Home users" first, then each
// folder searched so far, then "Other folder…", which asks for a folder (a users folder, a home,
// a mounted disk; the choice is remembered), searches it on a worker with progress (a Stop button
// beside the bar) and then lists the users and profiles found there, orphans with their note and
// path. Going back to "Home users" or to a folder searched before lists its users again without
// a new search.
//
// Built by the recovery page's tab factory, it fills the user box at once, chooses the logged-on
// user and Thunderbird's default profile (else the first of each) and loads it; when there is
// nothing to load it says why through the panes' note; the panes it clears and loads belong to the
// recovery page and outlive it.
class CProfileView : public QWidget {
    Q_OBJECT

public:
    // usersRoot is the folder holding the users' folders, loggedOnUser the folder chosen first
    // when it is among them; tests give their own.
    CProfileView(QWidget* parent, SourcePanes& panes, std::string usersRoot = UsersRootFolder(),
                 std::string loggedOnUser = LoggedOnUserFolder());

    // The name of the logged-on user's home folder ("ann" for /home/ann).
    [[nodiscard]] static std::string LoggedOnUserFolder();

    // Lists the user folders of UsersRoot in the user box.
    void FillUserList();
    // Clears the tree, the message list and the preview, then lists the chosen
    // user's profiles and loads the default one (else the first).
    void OnUserChanged();
    // Fills the profile box and ProfilePaths from user's profiles.ini (last section first).
    void LoadProfiles(const std::string& user);
    // Hands the chosen profile's directory to the tree.
    void OnProfileChanged();
    // "Other folder…": asks for a folder and starts the search there; while one runs, stops it.
    void OnLookIn();
    // The "From" box's entry index was chosen: its users are listed, or another folder is
    // asked for.
    void OnPlaceChosen(int index);

    [[nodiscard]] QComboBox* UserList() const { return m_userList; }
    [[nodiscard]] QComboBox* ProfileList() const { return m_profileList; }
    [[nodiscard]] QComboBox* PlaceList() const { return m_placeList; }
    [[nodiscard]] QPushButton* StopButton() const { return m_stop; }
    [[nodiscard]] QProgressBar* LookInProgress() const { return m_lookInProgress; }
    // The settings key of the folder "Look in…" chose last.
    static constexpr const char* kLookInKey = "profiles/lookIn";
    [[nodiscard]] const std::string& UsersRoot() const { return m_usersRoot; }
    // Entry i is the directory of profile box entry i; empty for a profile that names none.
    [[nodiscard]] const std::vector<std::string>& ProfilePaths() const { return m_profilePaths; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Note(const QString& text);
    void OnSearchFinished();
    void ShowSearchRunning(bool running);
    void LayOutTitleRow(int clientWidth);
    void FillPlaceList();
    // Lists the users of the place at index (0 for the home users, i for searched folder i - 1).
    void ShowPlace(size_t index);

    SourcePanes& m_panes;
    std::string m_usersRoot;
    // The user folders' names as bytes, entry i for user box entry i.
    std::vector<std::string> m_users;
    std::vector<std::string> m_profilePaths;
    std::string m_loggedOnUser;
    // After a "Look in…" search: what it found, listed instead of UsersRoot's profiles, and the
    // folder it searched; empty for the home users.
    std::vector<FoundProfile> m_found;
    std::string m_lookedIn;
    // Every folder searched in this view, the latest first, with what was found there.
    struct SearchedPlace {
        std::string root;
        std::vector<FoundProfile> found;
    };
    std::vector<SearchedPlace> m_places;
    size_t m_shownPlace = 0;
    ProfileSearchJob* m_search = nullptr;
    std::string m_searchRoot;
    int m_defaultProfile = 0;
    CTxStaticWnd* m_title = nullptr;
    CTxStaticWnd* m_userLabel = nullptr;
    CTxStaticWnd* m_profileLabel = nullptr;
    QComboBox* m_userList = nullptr;
    QComboBox* m_profileList = nullptr;
    QComboBox* m_placeList = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_lookInProgress = nullptr;
};
