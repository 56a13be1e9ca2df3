#include "gui/recovery/RecoveryPage.h"

#include <QApplication>
#include <QFrame>
#include <QMetaObject>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <type_traits>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/mailbox/SaveWalk.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/WindowMessages.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/RecoveryHooks.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/CMessageBox.h"
#include "gui/shell/SharedSettings.h"

namespace {

// The page that answers RunSaveChecked; set and cleared on the GUI thread.
QPointer<RecoveryPage> g_savingPage;

// Runs work on the thread of context and waits for it, like a sent message: directly when the
// caller is on that thread. A context that is gone gives the default value.
template <typename Work>
auto CallOn(QObject* context, Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(context);
    if (guard.isNull()) {
        return Result();
    }
    if (guard->thread() == QThread::currentThread()) {
        return work();
    }
    Result result{};
    QMetaObject::invokeMethod(
        guard.data(), [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

const char kCannotOpen[] =
    "Source file could not open. Please check the file is being used by some other process.";

int Trunc(double value) {
    return static_cast<int>(std::trunc(value));
}

QRect FromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

RecoveryPage::RecoveryPage(AppShell& shell, QWidget* parent)
    : QWidget(parent),
      m_shell(shell),
      m_tabControl(new QFrame(this)),
      m_tabBar(new QTabBar(m_tabControl)),
      m_tree(new FolderTreeView(this)),
      m_list(new MessageListView(this)),
      m_header(new MessageHeaderPane(this)),
      m_body(new CMailBodyView(this)) {
    setObjectName("repairFile");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_tree->setFrameShape(QFrame::Box);
    m_tree->SetOpenMailboxHook([this] { RunMailbox(RunMode::kDisplay); });
    m_tree->SetSaveEnableHook([this](bool enable) { m_shell.SetSaveEnabled(enable); });

    m_tabControl->setObjectName("sourceTabs");
    m_tabControl->setProperty("controlId", kTabControlId);
    m_tabControl->setFrameShape(QFrame::Box);
    m_tabBar->setObjectName("sourceTabBar");
    m_tabBar->setFont(MakeFont(16, 400));
    m_tabBar->setExpanding(true);
    // The tabs fit the 25 pixels above the source page.
    m_tabBar->setStyleSheet(
        "QTabBar::tab { height: 22px; min-width: 60px; padding: 0 6px; background: #e8e8f4;"
        " border: 1px solid #9a9ab0; }"
        " QTabBar::tab:selected { background: white; border-bottom-color: white; }");
    m_tabBar->addTab("Profiles");
    m_tabBar->addTab("Find");
    SelectTab(0);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });

    m_list->setFrameShape(QFrame::Box);
    m_list->SetPreviewPanes(m_header, m_body, [this](bool hasAttachments) {
        m_tallHeader = hasAttachments;
        PlaceHeaderAndBody();
    });
    m_body->setFrameShape(QFrame::NoFrame);

    m_shell.SetBackEnabled(true);
    m_shell.SetNextEnabled(false);
    // A page replaced by a newer one is deleted later than the newer one is made: the handler
    // always serves the newest page, and only that page's destruction removes it.
    g_savingPage = this;
    SetSaveCheckedHandler([](SaveLogWindow& log) {
        RecoveryPage* page = CallOn(qApp, [] { return g_savingPage.data(); });
        return page != nullptr && page->SaveChecked(log);
    });
}

RecoveryPage::~RecoveryPage() {
    if (g_savingPage == this) {
        g_savingPage = nullptr;
        SetSaveCheckedHandler({});
    }
    m_shell.SetSaveEnabled(false);
}

void RecoveryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // After the page host has placed the page: lists the mailbox opened last, if any.
        QTimer::singleShot(0, this, [this] { RunMailbox(RunMode::kDisplay); });
    }
}

void RecoveryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void RecoveryPage::Layout() {
    const int w = width();
    const int h = height();
    const double fifth = 0.2 * w;
    m_tabControl->setGeometry(FromEdges(0, 0, Trunc(fifth), 130));
    m_tabBar->setGeometry(0, 0, m_tabControl->width(), 25);
    if (!m_sourcePage.isNull()) {
        m_sourcePage->setGeometry(FromEdges(2, 25, Trunc(fifth - 5), 120));
    }
    m_tree->setGeometry(FromEdges(0, 130, Trunc(fifth - 3), h - 50));
    m_listRect = FromEdges(Trunc(fifth), 0, w - 10, Trunc(0.3 * h));
    m_list->setGeometry(m_listRect);
    PlaceHeaderAndBody();
}

void RecoveryPage::PlaceHeaderAndBody() {
    const int left = m_listRect.left();
    const int right = m_listRect.left() + m_listRect.width();
    const int top = m_listRect.top() + m_listRect.height();
    const int headerBottom = top + (m_tallHeader ? kTallHeader : kShortHeader);
    m_header->CreatePane(FromEdges(left, top, right, headerBottom));
    m_body->setGeometry(FromEdges(left, headerBottom, right, height() - 55));
}

void RecoveryPage::SelectTab(int index) {
    m_tree->Send(WM_APP_CLEAR_TREE, 0, 0);
    m_header->Send(WM_APP_CLEAR_ATTACHMENTS, 0, 0);
    m_body->Send(WM_APP_CLEAR_BODY, 0, 0);
    m_list->Send(WM_APP_CLEAR_LIST, 0, 0);
    delete m_sourcePage.data();
    if (const SourceTabFactory factory = GetSourceTabFactory(index)) {
        const RecoveryPanes panes{m_tree, m_list, m_header, m_body};
        m_sourcePage = factory(m_tabControl, panes);
        if (!m_sourcePage.isNull()) {
            m_sourcePage->setGeometry(FromEdges(2, 25, Trunc(0.2 * width() - 5), 120));
            m_sourcePage->show();
        }
    }
}

std::unique_ptr<MailboxSplitter> RecoveryPage::RunMailbox(RunMode mode) {
    m_header->Clear();
    m_body->Send(WM_APP_CLEAR_BODY, 0, 0);
    m_list->Model()->Clear();
    MailboxRunJob job(SharedSettings::GetCurrentSourcePath());
    connect(&job, &MailboxRunJob::rowsReady, m_list,
            [this, &job] { m_list->Model()->Append(job.TakeRows()); });
    {
        CDlgProgress dialog(job, this);
        m_progress = &dialog;
        dialog.exec();
        m_progress = nullptr;
    }
    m_splitter = job.TakeSplitter();
    switch (job.Outcome()) {
        case MailboxRunOutcome::CannotOpen:
            // In save mode the export fails on the same file and the log says "Fail".
            if (mode == RunMode::kDisplay) {
                // An index file gets the engine's reason: it names the file to pick instead.
                const std::string refused =
                    RefusedMailboxReason(SharedSettings::GetCurrentSourcePath());
                CMessageBox::Error(
                    this, refused.empty() ? QString(kCannotOpen) : QString::fromStdString(refused));
            }
            break;
        case MailboxRunOutcome::InUse:
            CMessageBox::Error(m_list, "Source file is in use.");
            break;
        default:
            break;
    }
    if (mode == RunMode::kSave) {
        return std::move(m_splitter);
    }
    return nullptr;
}

bool RecoveryPage::SaveChecked(SaveLogWindow& log) {
    const std::vector<MailboxRef> mailboxes =
        CallOn(this, [this] { return m_tree->CheckedMailboxes(); });
    QPointer<RecoveryPage> page(this);
    SaveMailboxesWithLog(
        mailboxes, SharedSettings::GetRecoveredRootFolder(), log, [page](const MailboxRef&) {
            return CallOn(page.data(), [page] { return page->RunMailbox(RunMode::kSave); });
        });
    // The list now shows the last mailbox saved, not the one the tree marks as opened.
    if (!mailboxes.empty()) {
        CallOn(page.data(), [page] {
            page->m_tree->ForgetOpenedMailbox();
            return 0;
        });
    }
    return true;
}
