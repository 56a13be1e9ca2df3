/*
 * Builds the recovery page's widgets in the constructor, then drives the opening of mailboxes:
 * OpenMailbox, Retry and Continue each make a MailboxRunJob, attach the profile's cached search
 * index and pass it to RunJob. RunJob runs it modally under CDlgProgress while the job's rows
 * stream into the list model. Afterwards it keeps the opened mailbox for the preview and has
 * ShowOutcome turn the job's result into the note above the list, with Retry or Continue where
 * they apply. SelectTab rebuilds the source page through its factory and threads its controls into
 * the Tab chain. The tab frame and preview area have no layouts: their resize events, caught in
 * eventFilter, place the tab bar, source page, header and body by hand.
 */
#include "gui/recovery/RecoveryPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMetaObject>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MessageFolder.h"
#include "gui/controls/ControlFonts.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/recovery/CDlgProgress.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListPanel.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/OpenedMailbox.h"
#include "gui/recovery/PreviewController.h"
#include "gui/shell/AppShell.h"

namespace {

// Fixed height of the tab frame: the tab bar takes its top 25 pixels and PlaceSourcePage fills it
// from there down to 120.
constexpr int kTabControlHeight = 130;
// Tree width in the starting split, which is set out of a nominal 1000 pixels.
constexpr int kTreeWidth = 270;
constexpr int kListRows = 12;
// Room for the message header pane with its attachment list.
constexpr int kTallHeader = 110;
// The filter bar and the count above the list.
constexpr int kFilterBar = 40;
// Settings keys under which both splitter states are written on every drag and read back in the
// constructor.
const char kSideSplitterKey[] = "recoveryPage/sideSplitter";
const char kListSplitterKey[] = "recoveryPage/listSplitter";

// Width and height are clamped at zero, so crossed edges give an empty rect: edges 0, 50, 300, 40
// give 300 by 0, and a preview area shorter than the header leaves the body no height rather than
// a negative one.
QRect FromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

RecoveryPage::RecoveryPage(AppShell& shell, QWidget* parent, SourceTabFactories tabs,
                           MailboxRunJob::Opener opener)
    : QWidget(parent),
      m_shell(shell),
      m_tabs(std::move(tabs)),
      m_opener(std::move(opener)),
      m_sideSplitter(new QSplitter(Qt::Horizontal, this)),
      m_listSplitter(new QSplitter(Qt::Vertical)),
      m_previewArea(new QWidget),
      m_tabControl(new QFrame),
      m_tabBar(new QTabBar(m_tabControl)),
      m_sourceNote(new QLabel),
      m_listNoteBar(new QWidget),
      m_listNote(new QLabel),
      m_retry(new QPushButton("Retry")),
      m_continue(new QPushButton("Continue")),
      m_tree(new FolderTreeView),
      m_listPanel(new MessageListPanel),
      m_list(m_listPanel->List()),
      m_header(new MessageHeaderPane(m_previewArea)),
      m_body(new CMailBodyView(m_previewArea)) {
    // Members are built in declaration order, which this list relies on: the tab frame before the
    // tab bar it parents, the preview area before the header and body, the list panel before the
    // list taken from it.
    setObjectName("repairFile");
    setAutoFillBackground(true);
    // The page paints its own white background because autoFillBackground is set.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_header->SetOpener(&m_shell.Desktop());
    m_tree->setFrameShape(QFrame::Box);
    // Opening a mailbox in the tree runs the whole OpenMailbox sequence; ticking or unticking
    // mailboxes enables or disables the shell's Save.
    connect(m_tree, &FolderTreeView::mailboxOpened, this, &RecoveryPage::OpenMailbox);
    connect(m_tree, &FolderTreeView::ticksChanged, this,
            [this](bool anyTicked) { m_shell.SetSaveEnabled(anyTicked); });

    m_tabControl->setObjectName("sourceTabs");
    m_tabControl->setFrameShape(QFrame::Box);
    m_tabControl->setFixedHeight(kTabControlHeight);
    // The tab frame has no layout, so its resizes come through eventFilter to size the tab bar and
    // source page.
    m_tabControl->installEventFilter(this);
    m_tabBar->setObjectName("sourceTabBar");
    m_tabBar->setFont(MakeFont(16, 400));
    m_tabBar->setExpanding(true);
    // The tabs fit the 25 pixels above the source page.
    m_tabBar->setStyleSheet(
        "QTabBar::tab { height: 22px; min-width: 60px; padding: 0 6px; background: #e8e8f4;"
        " border: 1px solid #9a9ab0; }"
        " QTabBar::tab:selected { background: white; border-bottom-color: white; }");
    // The Profiles tab always exists; the Find tab only when it has a title, so tab index 1 exists
    // only then.
    m_tabBar->addTab(m_tabs.profilesTitle);
    if (!m_tabs.findTitle.isEmpty()) {
        m_tabBar->addTab(m_tabs.findTitle);
    }

    // Both notes share one style and start hidden.
    for (QLabel* note : {m_sourceNote, m_listNote}) {
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        note->setStyleSheet(
            "QLabel { background: #fff8dc; border: 1px solid #d8c890;"
            " padding: 4px; color: #333; }");
        note->hide();
    }
    m_sourceNote->setObjectName("sourceNote");
    m_listNote->setObjectName("listNote");
    // The list note stays shown inside its bar, so only the bar's visibility decides whether it
    // shows, which is what ListNote checks.
    m_listNote->show();
    m_retry->setObjectName("retryButton");
    connect(m_retry, &QPushButton::clicked, this, &RecoveryPage::Retry);
    m_continue->setObjectName("continueButton");
    connect(m_continue, &QPushButton::clicked, this, &RecoveryPage::Continue);
    m_listNoteBar->setObjectName("listNoteBar");
    auto* noteLayout = new QHBoxLayout(m_listNoteBar);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(4);
    noteLayout->addWidget(m_listNote, 1);
    noteLayout->addWidget(m_retry, 0, Qt::AlignVCenter);
    noteLayout->addWidget(m_continue, 0, Qt::AlignVCenter);
    m_listNoteBar->hide();

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    sideLayout->addWidget(m_tabControl);
    sideLayout->addWidget(m_sourceNote);
    sideLayout->addWidget(m_tree, 1);

    auto* listArea = new QWidget;
    listArea->setObjectName("listArea");
    auto* listLayout = new QVBoxLayout(listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_listNoteBar);
    listLayout->addWidget(m_listPanel, 1);

    m_previewArea->setObjectName("previewArea");
    // Its resizes reach PlaceHeaderAndBody through eventFilter; the minimum keeps the tall header
    // plus 40 pixels of body.
    m_previewArea->installEventFilter(this);
    m_previewArea->setMinimumHeight(kTallHeader + 40);
    m_listSplitter->setObjectName("listSplitter");
    m_listSplitter->addWidget(listArea);
    m_listSplitter->addWidget(m_previewArea);
    m_listSplitter->setChildrenCollapsible(false);
    m_sideSplitter->setObjectName("sideSplitter");
    m_sideSplitter->addWidget(side);
    m_sideSplitter->addWidget(m_listSplitter);
    m_sideSplitter->setChildrenCollapsible(false);
    // Extra width goes to the list and preview side; extra height is shared equally between list
    // and preview.
    m_sideSplitter->setStretchFactor(1, 1);
    m_listSplitter->setStretchFactor(0, 1);
    m_listSplitter->setStretchFactor(1, 1);
    side->setMinimumWidth(160);

    // The starting split: a tree wide enough for folder names, and a list of a dozen rows or
    // more over the preview at the smallest window.
    const int listHeight = kListRows * m_list->verticalHeader()->defaultSectionSize() +
                           m_list->horizontalHeader()->sizeHint().height() +
                           2 * m_list->frameWidth() + 8 + kFilterBar;
    // setSizes scales these to the real width, so the tree keeps 27 percent of it.
    m_sideSplitter->setSizes({kTreeWidth, 1000 - kTreeWidth});
    m_listSplitter->setSizes({listHeight, std::max(kTallHeader + 80, 570 - listHeight)});
    // A saved state replaces the starting split; a missing setting gives an empty array, which
    // restoreState refuses, leaving the starting split in place.
    m_sideSplitter->restoreState(ReadGuiSetting(kSideSplitterKey).toByteArray());
    m_listSplitter->restoreState(ReadGuiSetting(kListSplitterKey).toByteArray());
    connect(m_sideSplitter, &QSplitter::splitterMoved, this, [this] { SaveSplitters(); });
    connect(m_listSplitter, &QSplitter::splitterMoved, this, [this] { SaveSplitters(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(m_sideSplitter);

    // The first page is built before currentChanged is connected, so only later tab changes
    // rebuild it.
    SelectTab(0);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });

    m_list->setFrameShape(QFrame::Box);
    // The list fills the header and body with the selected message.
    m_list->SetPreviewPanes(m_header, m_body);
    // An attachment list or bar growing or shrinking the header moves the top of the body.
    connect(m_header, &MessageHeaderPane::heightChanged, this, &RecoveryPage::PlaceHeaderAndBody);
    m_body->setFrameShape(QFrame::NoFrame);
    // Tab and F6 go through the panes as they read: the body before the attachments under it.
    QWidget::setTabOrder(m_list, m_body);
    QWidget::setTabOrder(m_body, m_header->AttachmentList());
    auto* nextPane = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(nextPane, &QShortcut::activated, this, [this] { FocusPane(true); });
    auto* previousPane = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previousPane, &QShortcut::activated, this, [this] { FocusPane(false); });

    // Back on and Next off while this page shows; showEvent sets the same again.
    m_shell.SetBackEnabled(true);
    m_shell.SetNextEnabled(false);
    // The shell asks these callbacks for the ticked mailboxes at Save time; they capture this and
    // are removed in the destructor.
    m_shell.SetCheckedMailboxesSource([this] { return m_tree->CheckedMailboxes(); });
    m_shell.SetCheckedIndexOnlySource([this] { return m_tree->CheckedIndexOnlyMailboxes(); });
    // A save opens each mailbox exclusively: the one held open here is let go until the next
    // preview reads it.
    m_shell.SetOpenedMailboxRelease([this] {
        if (m_opened != nullptr) {
            m_opened->With([](MailboxMessages& messages) { messages.ReleaseFile(); });
        }
        m_list->ReleaseWindowFiles();
    });
}

// Removes every callback that captures this, so the shell cannot call into a destroyed page, and
// turns Save off.
RecoveryPage::~RecoveryPage() {
    m_shell.SetCheckedMailboxesSource({});
    m_shell.SetCheckedIndexOnlySource({});
    m_shell.SetOpenedMailboxRelease({});
    m_shell.SetSaveEnabled(false);
}

void RecoveryPage::SaveSplitters() const {
    WriteGuiSetting(kSideSplitterKey, m_sideSplitter->saveState());
    WriteGuiSetting(kListSplitterKey, m_listSplitter->saveState());
}

void RecoveryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows the program makes count here; spontaneous ones from the window system, such as
    // restoring a minimized window, leave the banner as it is.
    if (!event->spontaneous()) {
        // Shown again after Back and Next, as it was left: the banner follows its state.
        m_shell.SetBackEnabled(true);
        m_shell.SetNextEnabled(false);
        m_shell.SetSaveEnabled(m_tree->HasCheckedMailbox());
    }
}

bool RecoveryPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_previewArea) {
            PlaceHeaderAndBody();
        } else if (watched == m_tabControl) {
            // The tab bar spans the frame's full width in the 25 pixels the source page starts
            // below.
            m_tabBar->setGeometry(0, 0, m_tabControl->width(), 25);
            PlaceSourcePage();
        }
    }
    // Events are observed and passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

// Finds the pane holding focus, either the pane itself or any widget inside it, and steps round
// the ring to the next visible, enabled pane. When none qualifies focus stays where it is. For
// example, with focus in the body and the attachment list hidden, F6 skips that list and lands on
// the tree.
void RecoveryPage::FocusPane(bool forward) {
    QWidget* const panes[] = {m_tree, m_listPanel->FilterEdit(), m_list, m_body,
                              m_header->AttachmentList()};
    const int count = static_cast<int>(std::size(panes));
    QWidget* focused = QApplication::focusWidget();
    // The deleted-messages choice sits in the filter bar, so focus there counts as the filter
    // pane.
    if (focused == m_listPanel->DeletedChoice()) {
        focused = m_listPanel->FilterEdit();  // the filter bar is one pane
    }
    int current = -1;
    for (int i = 0; i < count && focused != nullptr; ++i) {
        if (panes[i] == focused || panes[i]->isAncestorOf(focused)) {
            current = i;
        }
    }
    // From outside the panes, F6 goes to the first and Shift+F6 to the last.
    int at = current >= 0 ? current : (forward ? -1 : count);
    for (int step = 0; step < count; ++step) {
        // Adding count keeps the modulo non-negative when stepping back from 0: (0 − 1 + 5) % 5 =
        // 4.
        at = (at + (forward ? 1 : -1) + count) % count;
        if (panes[at]->isVisible() && panes[at]->isEnabled()) {
            panes[at]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void RecoveryPage::PlaceSourcePage() {
    // The pointer is null when the factory gave no page or the page was deleted.
    if (!m_sourcePage.isNull()) {
        // Two pixels in from each side of the frame, from under the tab bar down to 120 of its 130
        // pixels.
        m_sourcePage->setGeometry(FromEdges(2, 25, m_tabControl->width() - 2, 120));
    }
}

void RecoveryPage::PlaceHeaderAndBody() {
    const int w = m_previewArea->width();
    // The header takes its preferred height from the top and the body the rest, recomputed on
    // every resize or header height change.
    const int headerBottom = m_header->PreferredHeight();
    m_header->CreatePane(FromEdges(0, 0, w, headerBottom));
    m_body->setGeometry(FromEdges(0, headerBottom, w, m_previewArea->height()));
}

void RecoveryPage::SetSourceNote(const QString& text) {
    m_sourceNote->setText(text);
    m_sourceNote->setVisible(!text.isEmpty());
}

QString RecoveryPage::SourceNote() const {
    // isVisibleTo(this) counts the note as shown even while the page itself is hidden.
    return m_sourceNote->isVisibleTo(this) ? m_sourceNote->text() : QString();
}

void RecoveryPage::ShowListNote(const QString& text, NoteAction action) {
    m_listNote->setText(text);
    m_retry->setVisible(action == NoteAction::Retry);
    m_continue->setVisible(action == NoteAction::Continue);
    // An empty text hides the whole bar whatever the action, so ShowListNote({}) clears both text
    // and buttons.
    m_listNoteBar->setVisible(!text.isEmpty());
}

QString RecoveryPage::ListNote() const {
    return m_listNoteBar->isVisibleTo(this) ? m_listNote->text() : QString();
}

void RecoveryPage::ShowProfileFolder(const std::string& folder) {
    // A profile shown again is read again: Thunderbird may have run in between.
    m_searchIndexes.clear();
    m_tree->LoadFolder(folder);
}

void RecoveryPage::ShowMailboxFiles(const std::vector<std::string>& files) {
    m_tree->LoadFileList(files);
}

void RecoveryPage::ClearTree() {
    m_tree->ClearTree();
}

void RecoveryPage::ClearPanes() {
    m_tree->ClearTree();
    // The preview controller may be null here, so it is checked before being told to let the
    // mailbox go.
    if (PreviewController* preview = m_list->Preview()) {
        preview->SetMailbox(nullptr);
    }
    // The preview lets the mailbox go first, then the rows are cleared and the page's own
    // reference to the mailbox is dropped.
    m_list->Model()->Clear();
    m_opened.reset();
    m_searchIndexes.clear();
}

void RecoveryPage::SelectTab(int index) {
    ClearPanes();
    SetSourceNote({});
    ShowListNote({});
    // Deleting through the guarded pointer is a no-op when there is no page; the pointer then
    // becomes null on its own.
    delete m_sourcePage.data();
    // Index 0 picks the Profiles factory and any other index the Find factory; an empty factory
    // converts to false, so that tab gets no page.
    if (const SourceTabFactory& factory = index == 0 ? m_tabs.profiles : m_tabs.find) {
        m_sourcePage = factory(m_tabControl, *this);
        if (!m_sourcePage.isNull()) {
            PlaceSourcePage();
            // Made after the panes, it would come last for Tab: its controls belong between the
            // tabs and the tree they fill.
            QList<QWidget*> controls;
            // findChildren searches every descendant, not only direct children.
            for (QWidget* control : m_sourcePage->findChildren<QWidget*>()) {
                // A combo box's popup list is a window of its own, outside the chain.
                if ((control->focusPolicy() & Qt::TabFocus) != 0 &&
                    control->window() == m_sourcePage->window()) {
                    controls << control;
                }
            }
            // Top to bottom, as they stand.
            std::stable_sort(controls.begin(), controls.end(), [this](QWidget* a, QWidget* b) {
                return a->mapTo(m_sourcePage, QPoint()).y() < b->mapTo(m_sourcePage, QPoint()).y();
            });
            // The chain runs from the tab bar through the page's controls to the tree.
            QWidget* previous = m_tabBar;
            for (QWidget* control : controls) {
                QWidget::setTabOrder(previous, control);
                previous = control;
            }
            QWidget::setTabOrder(previous, m_tree);
            // A child made after its parent is already shown stays hidden until shown explicitly.
            m_sourcePage->show();
        }
    }
}

void RecoveryPage::Retry() {
    // m_mailbox is the mailbox of the last OpenMailbox; Continue falls back here too.
    OpenMailbox(m_mailbox);
}

void RecoveryPage::OpenMailbox(const MailboxRef& mailbox) {
    m_mailbox = mailbox;
    // The mailbox shown so far is let go before the next is opened.
    m_list->Preview()->SetMailbox(nullptr);
    m_list->Model()->Clear();
    m_opened.reset();
    ShowListNote({});
    // Each open is a new job with the page's opener, which is empty unless a test supplied one.
    MailboxRunJob job(mailbox, m_opener);
    AttachSearchIndex(job, mailbox.path);
    RunJob(job);
}

void RecoveryPage::Continue() {
    // Without an opened mailbox or a resume point the whole mailbox is opened and listed again.
    if (m_opened == nullptr || !m_resumeFrom) {
        Retry();
        return;
    }
    ShowListNote({});
    // This job carries on in the mailbox already open, from the position the stopped run reported.
    MailboxRunJob job(m_opened, *m_resumeFrom);
    AttachSearchIndex(job, m_mailbox.path);
    RunJob(job);
}

// The database for a path is read once and the same index then serves every mailbox of that
// profile; operator[] adds an empty slot that is filled on first use. Without a database the job
// gets no index.
void RecoveryPage::AttachSearchIndex(MailboxRunJob& job, const std::string& path) {
    std::string databasePath;
    std::string searchFolder;
    if (SearchDatabaseAvailable() && FindSearchDatabaseFor(path, databasePath, searchFolder)) {
        std::shared_ptr<ProfileSearchIndex>& search = m_searchIndexes[databasePath];
        if (search == nullptr) {
            search = std::make_shared<ProfileSearchIndex>(databasePath);
        }
        job.SetSearchIndex(search, searchFolder);
    }
}

void RecoveryPage::RunJob(MailboxRunJob& job) {
    // Cleared first, so a run that cannot resume leaves no stale point for Continue.
    m_resumeFrom.reset();
    // The lambda holds job by reference; that is sound because the connection ends when job, on
    // the caller's stack, is destroyed, after RunJob returns. Rows arrive through the dialog's
    // event loop.
    connect(&job, &MailboxRunJob::rowsReady, m_list,
            [this, &job] { m_list->Model()->Append(job.TakeRows()); });
    {
        CDlgProgress dialog(job, this);
        // Progress() returns the dialog only while exec runs; the dialog is destroyed at the
        // block's end, before the job's results are taken.
        m_progress = &dialog;
        dialog.exec();
        m_progress = nullptr;
    }
    // May be null when the mailbox could not be opened; the preview is then given null too.
    m_opened = job.TakeMailbox();
    m_list->Preview()->SetMailbox(m_opened);
    // Empty when the run was not stopped or cannot be resumed.
    m_resumeFrom = job.ResumableFrom();
    ShowOutcome(job);
}

void RecoveryPage::ShowOutcome(const MailboxRunJob& job) {
    const QString name = QDir::toNativeSeparators(QString::fromStdString(job.Path()));
    // A mailbox that cannot be opened gets one of three notes: the engine's refusal (no Retry), a
    // missing file, or a file that may be in use, the last two with Retry.
    if (job.Outcome() == MailboxRunOutcome::CannotOpen) {
        if (const std::string refused = RefusedMailboxReason(job.Path()); !refused.empty()) {
            // An index file gets the engine's reason: it names the file to pick instead.
            ShowListNote(QString::fromStdString(refused));
        } else if (!QFileInfo::exists(QString::fromStdString(job.Path()))) {
            ShowListNote(QStringLiteral("%1 no longer exists.").arg(name), NoteAction::Retry);
        } else {
            ShowListNote(QStringLiteral("%1 could not be opened: it may be in use by another"
                                        " program (%2).")
                             .arg(name, QString::fromStdString(job.Reason())),
                         NoteAction::Retry);
        }
        return;
    }
    // Any other outcome adds no note; the note was already cleared before the run.
    if (job.Outcome() != MailboxRunOutcome::Listed || m_opened == nullptr) {
        return;
    }
    // Count and damage text are read in one With call.
    const auto [count, damage] = m_opened->With([](MailboxMessages& messages) {
        return std::pair(messages.Count(), messages.DamageText());
    });
    // A listing cut short counts only part of the mailbox.
    if (!job.ListingStopped()) {
        m_shell.SetListedCount(job.Path(), static_cast<uint64_t>(count));
        m_tree->ShowMessageCount(job.Path(), static_cast<uint64_t>(count),
                                 static_cast<uint64_t>(m_list->Model()->DeletedCount()));
    }
    if (job.ListingStopped()) {
        // English grouping, so 12345 shows as "12,345" on any system locale.
        const QLocale english(QLocale::English);
        const auto listed = static_cast<qulonglong>(job.ListedCount());
        // The estimate is never below the listed count: 5,000 listed against an estimate of 4,800
        // shows "Stopped after 5,000 of about 5,000 messages."
        const auto estimated =
            static_cast<qulonglong>(std::max(job.EstimatedCount(), job.ListedCount()));
        ShowListNote(QStringLiteral("Stopped after %1 of about %2 messages.")
                         .arg(english.toString(listed), english.toString(estimated)),
                     NoteAction::Continue);
    } else if (!job.Reason().empty()) {
        ShowListNote(QStringLiteral("%1 could not be split in full (%2); the messages"
                                    " found before that are listed.")
                         .arg(name, QString::fromStdString(job.Reason())));
    } else if (!damage.empty()) {
        // Unreadable sectors: every message is listed, the touched ones marked.
        ShowListNote(QStringLiteral("%1: %2.").arg(name, QString::fromStdString(damage)));
    } else if (m_list->Model()->rowCount({}) == 0) {
        ShowListNote("This file holds no messages.");
    }
}
