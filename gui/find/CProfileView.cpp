#include "gui/find/CProfileView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/find/LabelRect.h"
#include "gui/find/ProfileSearchJob.h"

namespace {

// The drop-down box is as tall as its font needs; the row table gives only its top.
constexpr int kComboHeight = 22;
// Pixels between a box's right edge and the page's, as the designed 193-pixel page has them.
constexpr int kListRightMargin = 8;
// The tab has no room under the profile box, so the places are the first row, and the progress
// bar with its Stop button takes the place box's room while a search runs.
constexpr int kPlaceTop = 8;
constexpr int kStopGap = 4;

QString FromBytes(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// What the profile box shows for a found profile: its name, and for one no profiles.ini lists,
// the note and the folder, since the folder is all that tells two orphans apart.
QString FoundProfileText(const FoundProfile& profile) {
    const QString name = QString::fromStdString(profile.name);
    if (profile.note.empty()) {
        return name;
    }
    return QStringLiteral("%1 (%2: %3)")
        .arg(name, QString::fromStdString(profile.note),
             QDir::toNativeSeparators(FromBytes(profile.directory)));
}

QComboBox* MakeList(QWidget* parent, const char* name, const QRect& labelRect, int left) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setFont(MakeFont(16, 400));
    list->setEditable(false);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setGeometry(
        EdgeRect(left, labelRect.top(), kRowControlRight, labelRect.top() + kComboHeight));
    return list;
}

}  // namespace

CProfileView::CProfileView(QWidget* parent, SourcePanes& panes, std::string usersRoot,
                           std::string loggedOnUser)
    : QWidget(parent),
      m_panes(panes),
      m_usersRoot(std::move(usersRoot)),
      m_loggedOnUser(std::move(loggedOnUser)) {
    setObjectName("profileView");
    const int width = parent != nullptr ? parent->width() : this->width();
    // The first row says where the users come from, as the two under it say which user and
    // profile: three labelled boxes in one column.
    QRect titleRect = LabelRect(LabelRow::Title, width);
    titleRect.setWidth(LabelRect(LabelRow::First, width).width());
    m_title = MakeTabLabel(this, "profileTitle", "From:", titleRect);
    const QRect userRect = LabelRect(LabelRow::First, width);
    const QRect profileRect = LabelRect(LabelRow::Second, width);
    m_userLabel = MakeTabLabel(this, "profileUserLabel", "User:", userRect);
    m_profileLabel = MakeTabLabel(this, "profileProfileLabel", "Profile:", profileRect);
    const int listLeft = FitRowLabels({m_title, m_userLabel, m_profileLabel});
    m_placeList =
        MakeList(this, "profileLookIn", QRect(titleRect.left(), kPlaceTop, 1, 1), listLeft);
    m_placeList->setToolTip(
        QStringLiteral("Where to look for Thunderbird profiles: the users of "
                       "this computer, or another folder or disk"));
    m_userList = MakeList(this, "profileUserList", userRect, listLeft);
    m_profileList = MakeList(this, "profileProfileList", profileRect, listLeft);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName("profileStopSearch");
    m_stop->setFont(MakeFont(16, 400));
    m_lookInProgress = new QProgressBar(this);
    m_lookInProgress->setObjectName("profileLookInProgress");
    m_lookInProgress->setRange(0, 100);
    LayOutTitleRow(width);
    m_lookInProgress->hide();
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, [this] { OnLookIn(); });
    connect(m_placeList, &QComboBox::activated, this, [this](int index) { OnPlaceChosen(index); });
    FillPlaceList();

    // activated comes only from the user's own choice, as a selection-change notification does.
    connect(m_userList, &QComboBox::activated, this, [this] { OnUserChanged(); });
    connect(m_profileList, &QComboBox::activated, this, [this] { OnProfileChanged(); });

    ShowPlace(0);
}

void CProfileView::FillPlaceList() {
    m_placeList->clear();
    m_placeList->addItem(QStringLiteral("Home users"));
    m_placeList->setItemData(0, QDir::toNativeSeparators(FromBytes(m_usersRoot)), Qt::ToolTipRole);
    for (const SearchedPlace& place : m_places) {
        const QString shown = QDir::toNativeSeparators(FromBytes(place.root));
        m_placeList->addItem(shown);
        m_placeList->setItemData(m_placeList->count() - 1, shown, Qt::ToolTipRole);
    }
    m_placeList->addItem(QStringLiteral("Other folder…"));
    m_placeList->setCurrentIndex(static_cast<int>(m_shownPlace));
}

void CProfileView::OnPlaceChosen(int index) {
    if (index < 0) {
        return;
    }
    if (static_cast<size_t>(index) > m_places.size()) {
        // "Other folder…" stays chosen only while its search runs.
        m_placeList->setCurrentIndex(static_cast<int>(m_shownPlace));
        OnLookIn();
        return;
    }
    if (static_cast<size_t>(index) != m_shownPlace) {
        ShowPlace(static_cast<size_t>(index));
    }
}

void CProfileView::ShowPlace(size_t index) {
    m_shownPlace = index;
    m_placeList->setCurrentIndex(static_cast<int>(index));
    if (index == 0) {
        m_found.clear();
        m_lookedIn.clear();
    } else {
        m_found = m_places[index - 1].found;
        m_lookedIn = m_places[index - 1].root;
    }
    FillUserList();
    const auto own = std::find(m_users.begin(), m_users.end(), m_loggedOnUser);
    const int first =
        index == 0 && own != m_users.end() ? static_cast<int>(own - m_users.begin()) : 0;
    m_userList->setCurrentIndex(m_userList->count() > 0 ? first : -1);
    if (m_users.empty()) {
        // What another place showed must not stay on screen as if it were from here.
        if (m_profileList->count() > 0) {
            m_profileList->clear();
            m_profilePaths.clear();
            m_panes.ClearPanes();
        }
        Note(QStringLiteral("No user folders were found in %1. Use the Find tab to "
                            "pick mailbox files.")
                 .arg(QDir::toNativeSeparators(QString::fromStdString(m_usersRoot))));
        return;
    }
    OnUserChanged();
}

std::string CProfileView::LoggedOnUserFolder() {
    return QFile::encodeName(QDir::home().dirName()).toStdString();
}

void CProfileView::FillUserList() {
    m_userList->clear();
    if (!m_lookedIn.empty()) {
        // Each user the search named once, in the order found; profiles that name no user go
        // under the searched folder's own name.
        m_users.clear();
        for (const FoundProfile& profile : m_found) {
            if (std::find(m_users.begin(), m_users.end(), profile.user) == m_users.end()) {
                m_users.push_back(profile.user);
            }
        }
        for (const std::string& user : m_users) {
            m_userList->addItem(user.empty() ? QDir::toNativeSeparators(FromBytes(m_lookedIn))
                                             : FromBytes(user));
        }
        return;
    }
    if (!ListUserFolders(m_usersRoot, m_users)) {
        return;
    }
    for (const std::string& user : m_users) {
        m_userList->addItem(QFile::decodeName(QByteArray::fromStdString(user)));
    }
}

void CProfileView::OnUserChanged() {
    const int chosen = m_userList->currentIndex();
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_users.size()) {
        return;
    }
    m_profileList->clear();
    m_panes.ClearPanes();
    LoadProfiles(m_users[static_cast<size_t>(chosen)]);
    m_profileList->setCurrentIndex(m_profileList->count() > 0 ? m_defaultProfile : -1);
    if (m_profileList->count() == 0) {
        Note(QStringLiteral("No Thunderbird profile was found for %1. Use the Find "
                            "tab to pick mailbox files.")
                 .arg(m_userList->currentText()));
    }
    OnProfileChanged();
}

void CProfileView::LoadProfiles(const std::string& user) {
    // The profile box and the paths are rebuilt together, so entry i of one is entry i of the
    // other; a user without a Thunderbird folder leaves both empty.
    m_profilePaths.clear();
    m_defaultProfile = 0;
    if (!m_lookedIn.empty()) {
        for (const FoundProfile& profile : m_found) {
            if (profile.user != user) {
                continue;
            }
            if (profile.isDefault) {
                m_defaultProfile = static_cast<int>(m_profilePaths.size());
            }
            m_profileList->addItem(FoundProfileText(profile));
            m_profilePaths.push_back(profile.directory);
        }
        return;
    }
    for (ThunderbirdProfile& profile : LoadUserProfiles(m_usersRoot, user)) {
        if (profile.isDefault) {
            m_defaultProfile = static_cast<int>(m_profilePaths.size());
        }
        m_profileList->addItem(QString::fromStdString(profile.name));
        m_profilePaths.push_back(std::move(profile.directory));
    }
}

void CProfileView::OnProfileChanged() {
    const int chosen = m_profileList->currentIndex();
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_profilePaths.size()) {
        return;
    }
    const std::string& directory = m_profilePaths[static_cast<size_t>(chosen)];
    const QString name = m_profileList->currentText();
    if (directory.empty()) {
        // A profile that names no directory has nothing to show; the previous one's folders
        // must not stay on screen as if they were its own.
        m_panes.ClearTree();
        Note(QStringLiteral("Profile '%1' names no folder in profiles.ini.").arg(name));
        return;
    }
    const QString folder = QString::fromStdString(directory);
    if (!QFileInfo(folder).isDir()) {
        m_panes.ClearTree();
        Note(QStringLiteral("The folder of profile '%1' (%2) does not exist.")
                 .arg(name, QDir::toNativeSeparators(folder)));
        return;
    }
    Note({});
    m_panes.ShowProfileFolder(directory);
}

void CProfileView::OnLookIn() {
    if (m_search != nullptr) {
        m_search->RequestStop();
        return;
    }
    const QString folder =
        CFileDialogs::BrowseForFolder(this, QStringLiteral("Look for Thunderbird profiles in"),
                                      ReadGuiSetting(kLookInKey).toString());
    if (folder.isEmpty()) {
        return;
    }
    WriteGuiSetting(kLookInKey, folder);
    ProfileSearchRequest request;
    request.root = QFile::encodeName(folder).toStdString();
    m_searchRoot = request.root;
    m_search = new ProfileSearchJob(std::move(request));
    m_search->setParent(this);
    connect(m_search, &ProfileSearchJob::progressChanged, this, [this] {
        if (m_search == nullptr) {
            return;
        }
        if (const int percent = m_search->TakeProgress(); percent >= 0) {
            m_lookInProgress->setValue(percent);
        }
    });
    connect(m_search, &WorkerJob::finished, this, [this] { OnSearchFinished(); });
    ShowSearchRunning(true);
    Note(QStringLiteral("Looking for Thunderbird profiles in %1…")
             .arg(QDir::toNativeSeparators(folder)));
    m_search->Start();
}

void CProfileView::OnSearchFinished() {
    ProfileSearchJob* job = std::exchange(m_search, nullptr);
    ProfileSearchResult result = job->TakeResult();
    std::string root = std::exchange(m_searchRoot, {});
    // Deleted once this signal's delivery is over; its destructor joins the ended worker.
    job->deleteLater();
    ShowSearchRunning(false);
    const QString shown = QDir::toNativeSeparators(FromBytes(root));
    if (!result.error.empty()) {
        Note(QStringLiteral("Could not search %1: %2")
                 .arg(shown, QString::fromStdString(result.error)));
        return;
    }
    if (result.profiles.empty()) {
        Note(result.stopped
                 ? QStringLiteral("The search of %1 was stopped before it found a profile.")
                       .arg(shown)
                 : QStringLiteral("No Thunderbird profile was found in %1.").arg(shown));
        return;
    }
    // The latest search first, once: a folder searched again keeps only its new findings.
    std::erase_if(m_places, [&root](const SearchedPlace& place) { return place.root == root; });
    m_places.insert(m_places.begin(), {std::move(root), std::move(result.profiles)});
    m_shownPlace = 1;
    FillPlaceList();
    ShowPlace(1);
    if (result.stopped) {
        // The lists may lack profiles the rest of the folder holds.
        Note(QStringLiteral("The search of %1 was stopped; these are the profiles found before.")
                 .arg(shown));
    }
}

void CProfileView::ShowSearchRunning(bool running) {
    m_lookInProgress->setValue(0);
    m_lookInProgress->setVisible(running);
    m_stop->setVisible(running);
    m_placeList->setVisible(!running);
    // The boxes would change under the search's result; they wait for it.
    m_userList->setEnabled(!running);
    m_profileList->setEnabled(!running);
}

void CProfileView::resizeEvent(QResizeEvent* event) {
    LayOutTitleRow(width());
    // The boxes reach to the page's right edge, so a wider tree shows longer profile names.
    for (QComboBox* list : {m_placeList, m_userList, m_profileList}) {
        const QRect at = list->geometry();
        list->setGeometry(at.left(), at.top(),
                          std::max(at.width(), width() - kListRightMargin - at.left()),
                          at.height());
    }
    QWidget::resizeEvent(event);
}

void CProfileView::LayOutTitleRow(int clientWidth) {
    // The bar and its Stop button share the place box's room while a search runs.
    const int left = m_placeList->x();
    const int right = std::max(kRowControlRight, clientWidth - kListRightMargin);
    const int stopWidth = m_stop->sizeHint().width();
    m_stop->setGeometry(right - stopWidth, kPlaceTop, stopWidth, kComboHeight);
    m_lookInProgress->setGeometry(left, kPlaceTop, std::max(1, right - stopWidth - kStopGap - left),
                                  kComboHeight);
}

void CProfileView::Note(const QString& text) {
    m_panes.SetSourceNote(text);
}
