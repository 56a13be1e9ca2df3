#include "gui/find/CProfileView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/find/LabelRect.h"

namespace {

// The drop-down box is as tall as its font needs; the row table gives only its top.
constexpr int kComboHeight = 22;
// Pixels between a box's right edge and the page's, as the designed 193-pixel page has them.
constexpr int kListRightMargin = 8;

QComboBox* MakeList(QWidget* parent, int id, const char* name, const QRect& labelRect, int left) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setProperty("controlId", id);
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
    : QWidget(parent), m_panes(panes), m_usersRoot(std::move(usersRoot)) {
    setObjectName("profileView");
    const int width = parent != nullptr ? parent->width() : this->width();
    m_title =
        MakeTabLabel(this, IDC_TITLE, "profileTitle",
                     "Select email from listed profile(s):", LabelRect(LabelRow::Title, width));
    const QRect userRect = LabelRect(LabelRow::First, width);
    const QRect profileRect = LabelRect(LabelRow::Second, width);
    m_userLabel = MakeTabLabel(this, IDC_USER_LABEL, "profileUserLabel", "User:", userRect);
    m_profileLabel =
        MakeTabLabel(this, IDC_PROFILE_LABEL, "profileProfileLabel", "Profile:", profileRect);
    const int listLeft = FitRowLabels({m_userLabel, m_profileLabel});
    m_userList = MakeList(this, IDC_USER_LIST, "profileUserList", userRect, listLeft);
    m_profileList = MakeList(this, IDC_PROFILE_LIST, "profileProfileList", profileRect, listLeft);

    // activated comes only from the user's own choice, as a selection-change notification does.
    connect(m_userList, &QComboBox::activated, this, [this] { OnUserChanged(); });
    connect(m_profileList, &QComboBox::activated, this, [this] { OnProfileChanged(); });

    FillUserList();
    const auto own = std::find(m_users.begin(), m_users.end(), loggedOnUser);
    const int first = own != m_users.end() ? static_cast<int>(own - m_users.begin()) : 0;
    m_userList->setCurrentIndex(m_userList->count() > 0 ? first : -1);
    if (m_users.empty()) {
        Note(QStringLiteral("No user folders were found in %1. Use the Find tab to "
                            "pick mailbox files.")
                 .arg(QDir::toNativeSeparators(QString::fromStdString(m_usersRoot))));
    }
    OnUserChanged();
}

std::string CProfileView::LoggedOnUserFolder() {
    return QFile::encodeName(QDir::home().dirName()).toStdString();
}

void CProfileView::FillUserList() {
    m_userList->clear();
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

void CProfileView::resizeEvent(QResizeEvent* event) {
    m_title->setGeometry(LabelWidgetRect(LabelRect(LabelRow::Title, width()), m_title->TextFont()));
    // The boxes reach to the page's right edge, so a wider tree shows longer profile names.
    for (QComboBox* list : {m_userList, m_profileList}) {
        const QRect at = list->geometry();
        list->setGeometry(at.left(), at.top(),
                          std::max(at.width(), width() - kListRightMargin - at.left()),
                          at.height());
    }
    QWidget::resizeEvent(event);
}

void CProfileView::Note(const QString& text) {
    m_panes.SetSourceNote(text);
}
