#include "gui/find/CProfileView.h"

#include <QComboBox>
#include <QFile>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/WindowMessages.h"
#include "gui/find/LabelRect.h"

namespace {

// The drop-down box is as tall as its font needs; the row table gives only its top.
constexpr int kComboHeight = 22;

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

CProfileView::CProfileView(QWidget* parent, const RecoveryPanes& panes, std::string usersRoot)
    : QWidget(parent),
      CWindowMessageTarget(this),
      m_panes(panes),
      m_usersRoot(std::move(usersRoot)) {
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
    m_userList->setCurrentIndex(m_userList->count() > 0 ? 0 : -1);
    m_profileList->setCurrentIndex(m_profileList->count() > 0 ? 0 : -1);
    OnUserChanged();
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
    SendToPane(m_panes.tree, WM_APP_CLEAR_TREE);
    SendToPane(m_panes.header, WM_APP_CLEAR_ATTACHMENTS);
    SendToPane(m_panes.body, WM_APP_CLEAR_BODY);
    SendToPane(m_panes.list, WM_APP_CLEAR_LIST);
    LoadProfiles(m_users[static_cast<size_t>(chosen)]);
    m_profileList->setCurrentIndex(m_profileList->count() > 0 ? 0 : -1);
    OnProfileChanged();
}

void CProfileView::LoadProfiles(const std::string& user) {
    // The profile box and the paths are rebuilt together, so entry i of one is entry i of the
    // other; a user without a Thunderbird folder leaves both empty.
    m_profilePaths.clear();
    for (ThunderbirdProfile& profile : LoadUserProfiles(m_usersRoot, user)) {
        m_profileList->addItem(QString::fromStdString(profile.name));
        m_profilePaths.push_back(std::move(profile.directory));
    }
}

void CProfileView::OnProfileChanged() {
    const int chosen = m_profileList->currentIndex();
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_profilePaths.size() ||
        m_panes.tree == nullptr) {
        return;
    }
    const std::string& directory = m_profilePaths[static_cast<size_t>(chosen)];
    if (directory.empty()) {
        // A profile that names no directory has nothing to show; the previous one's folders
        // must not stay on screen as if they were its own.
        m_panes.tree->Send(WM_APP_CLEAR_TREE, 0, 0);
        return;
    }
    m_panes.tree->Send(WM_APP_LOAD_TREE, reinterpret_cast<uintptr_t>(&directory), 0);
}

intptr_t CProfileView::HandleMessage(int code, uintptr_t, intptr_t) {
    // The page has no buttons: a click report is acknowledged and nothing else.
    return code == WM_APP_CONTROL_CLICK ? 1 : 0;
}

void CProfileView::resizeEvent(QResizeEvent* event) {
    m_title->setGeometry(LabelWidgetRect(LabelRect(LabelRow::Title, width()), m_title->TextFont()));
    QWidget::resizeEvent(event);
}

void CProfileView::SendToPane(MessageTarget* pane, int code) {
    if (pane != nullptr) {
        pane->Send(code, 0, 0);
    }
}
