#include "gui/recovery/RecoveryPage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <type_traits>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFolder.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/WindowMessages.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListPanel.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/RecoveryHooks.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/CMessageBox.h"
#include "gui/shell/GuiSettings.h"
#include "gui/shell/SharedSettings.h"

namespace {

const char kCannotOpen[] =
    "Source file could not open. Please check the file is being used by some other process.";

constexpr int kTabControlHeight = 130;
constexpr int kTreeWidth = 270;
constexpr int kListRows = 12;
// Room for the message header pane with its attachment list.
constexpr int kTallHeader = 110;
// The filter bar and the count above the list.
constexpr int kFilterBar = 40;
const char kSideSplitterKey[] = "recoveryPage/sideSplitter";
const char kListSplitterKey[] = "recoveryPage/listSplitter";

QRect FromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

RecoveryPage::RecoveryPage(AppShell& shell, QWidget* parent)
    : QWidget(parent),
      m_shell(shell),
      m_sideSplitter(new QSplitter(Qt::Horizontal, this)),
      m_listSplitter(new QSplitter(Qt::Vertical)),
      m_previewArea(new QWidget),
      m_tabControl(new QFrame),
      m_tabBar(new QTabBar(m_tabControl)),
      m_sourceNote(new QLabel),
      m_listNote(new QLabel),
      m_tree(new FolderTreeView),
      m_listPanel(new MessageListPanel),
      m_list(m_listPanel->List()),
      m_header(new MessageHeaderPane(m_previewArea)),
      m_body(new CMailBodyView(m_previewArea)) {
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
    m_tabControl->setFixedHeight(kTabControlHeight);
    m_tabControl->installEventFilter(this);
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
    listLayout->addWidget(m_listNote);
    listLayout->addWidget(m_listPanel, 1);

    m_previewArea->setObjectName("previewArea");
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
    m_sideSplitter->setStretchFactor(1, 1);
    m_listSplitter->setStretchFactor(0, 1);
    m_listSplitter->setStretchFactor(1, 1);
    side->setMinimumWidth(160);

    // The starting split: a tree wide enough for folder names, and a list of a dozen rows or
    // more over the preview at the smallest window.
    const int listHeight = kListRows * m_list->verticalHeader()->defaultSectionSize() +
                           m_list->horizontalHeader()->sizeHint().height() +
                           2 * m_list->frameWidth() + 8 + kFilterBar;
    m_sideSplitter->setSizes({kTreeWidth, 1000 - kTreeWidth});
    m_listSplitter->setSizes({listHeight, std::max(kTallHeader + 80, 570 - listHeight)});
    m_sideSplitter->restoreState(ReadGuiSetting(kSideSplitterKey).toByteArray());
    m_listSplitter->restoreState(ReadGuiSetting(kListSplitterKey).toByteArray());
    connect(m_sideSplitter, &QSplitter::splitterMoved, this, [this] { SaveSplitters(); });
    connect(m_listSplitter, &QSplitter::splitterMoved, this, [this] { SaveSplitters(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(m_sideSplitter);

    SelectTab(0);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });

    m_list->setFrameShape(QFrame::Box);
    m_list->SetPreviewPanes(m_header, m_body);
    connect(m_header, &MessageHeaderPane::heightChanged, this, &RecoveryPage::PlaceHeaderAndBody);
    m_body->setFrameShape(QFrame::NoFrame);

    m_shell.SetBackEnabled(true);
    m_shell.SetNextEnabled(false);
    m_shell.SetCheckedMailboxesSource([this] { return m_tree->CheckedMailboxes(); });
}

RecoveryPage::~RecoveryPage() {
    m_shell.SetCheckedMailboxesSource({});
    m_shell.SetSaveEnabled(false);
}

void RecoveryPage::SaveSplitters() const {
    WriteGuiSetting(kSideSplitterKey, m_sideSplitter->saveState());
    WriteGuiSetting(kListSplitterKey, m_listSplitter->saveState());
}

void RecoveryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // After the page host has placed the page: lists the mailbox opened last, if any.
        QTimer::singleShot(0, this, [this] { RunMailbox(RunMode::kDisplay); });
    } else if (!event->spontaneous()) {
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
            m_tabBar->setGeometry(0, 0, m_tabControl->width(), 25);
            PlaceSourcePage();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecoveryPage::PlaceSourcePage() {
    if (!m_sourcePage.isNull()) {
        m_sourcePage->setGeometry(FromEdges(2, 25, m_tabControl->width() - 2, 120));
    }
}

void RecoveryPage::PlaceHeaderAndBody() {
    const int w = m_previewArea->width();
    const int headerBottom = m_header->PreferredHeight();
    m_header->CreatePane(FromEdges(0, 0, w, headerBottom));
    m_body->setGeometry(FromEdges(0, headerBottom, w, m_previewArea->height()));
}

void RecoveryPage::SetSourceNote(const QString& text) {
    m_sourceNote->setText(text);
    m_sourceNote->setVisible(!text.isEmpty());
}

QString RecoveryPage::SourceNote() const {
    return m_sourceNote->isVisibleTo(this) ? m_sourceNote->text() : QString();
}

void RecoveryPage::ShowListNote(const QString& text) {
    m_listNote->setText(text);
    m_listNote->setVisible(!text.isEmpty());
}

QString RecoveryPage::ListNote() const {
    return m_listNote->isVisibleTo(this) ? m_listNote->text() : QString();
}

void RecoveryPage::SelectTab(int index) {
    m_tree->Send(WM_APP_CLEAR_TREE, 0, 0);
    m_header->Send(WM_APP_CLEAR_ATTACHMENTS, 0, 0);
    m_body->Send(WM_APP_CLEAR_BODY, 0, 0);
    m_list->Send(WM_APP_CLEAR_LIST, 0, 0);
    SetSourceNote({});
    ShowListNote({});
    delete m_sourcePage.data();
    if (const SourceTabFactory factory = GetSourceTabFactory(index)) {
        const RecoveryPanes panes{m_tree, m_list, m_header, m_body,
                                  [this](const QString& text) { SetSourceNote(text); }};
        m_sourcePage = factory(m_tabControl, panes);
        if (!m_sourcePage.isNull()) {
            PlaceSourcePage();
            // Made after the panes, it would come last for Tab: its controls belong between the
            // tabs and the tree they fill.
            QList<QWidget*> controls;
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
            QWidget* previous = m_tabBar;
            for (QWidget* control : controls) {
                QWidget::setTabOrder(previous, control);
                previous = control;
            }
            QWidget::setTabOrder(previous, m_tree);
            m_sourcePage->show();
        }
    }
}

std::unique_ptr<MailboxSplitter> RecoveryPage::RunMailbox(RunMode mode) {
    for (;;) {
        m_header->Clear();
        m_body->Send(WM_APP_CLEAR_BODY, 0, 0);
        m_list->Model()->Clear();
        ShowListNote({});
        const std::string source = SharedSettings::GetCurrentSourcePath();
        MailboxRunJob job(source);
        connect(&job, &MailboxRunJob::rowsReady, m_list,
                [this, &job] { m_list->Model()->Append(job.TakeRows()); });
        {
            CDlgProgress dialog(job, this);
            m_progress = &dialog;
            dialog.exec();
            m_progress = nullptr;
        }
        m_splitter = job.TakeSplitter();
        const QString name = QString::fromStdString(source);
        switch (job.Outcome()) {
            case MailboxRunOutcome::CannotOpen:
                // In save mode the export fails on the same file and the log says "Fail".
                if (const std::string refused = RefusedMailboxReason(source);
                    mode == RunMode::kDisplay && !refused.empty()) {
                    // An index file gets the engine's reason: it names the file to pick instead.
                    ShowListNote(QString::fromStdString(refused));
                    CMessageBox::Error(this, QString::fromStdString(refused));
                } else if (mode == RunMode::kDisplay && !QFileInfo::exists(name)) {
                    ShowListNote(
                        QStringLiteral("%1 no longer exists.").arg(QDir::toNativeSeparators(name)));
                } else if (mode == RunMode::kDisplay) {
                    ShowListNote(QStringLiteral("%1 could not be opened: it may be in use by"
                                                " another program.")
                                     .arg(QDir::toNativeSeparators(name)));
                    const QString text =
                        QStringLiteral("%1\n\n%2").arg(kCannotOpen, QDir::toNativeSeparators(name));
                    if (CMessageBox::Show(this, text, "Error", QMessageBox::Critical,
                                          QMessageBox::Retry | QMessageBox::Cancel) ==
                        QMessageBox::Retry) {
                        continue;
                    }
                }
                break;
            case MailboxRunOutcome::InUse:
                ShowListNote(QStringLiteral("%1 is in use by another program; its messages"
                                            " could not be listed.")
                                 .arg(QDir::toNativeSeparators(name)));
                CMessageBox::Error(m_list, "Source file is in use.");
                break;
            case MailboxRunOutcome::Listed:
                // A listing cut short counts only part of the mailbox.
                if (m_splitter != nullptr && !job.StopRequested()) {
                    m_shell.SetListedCount(source, static_cast<uint64_t>(m_splitter->SpanCount()));
                }
                if (mode == RunMode::kDisplay && m_splitter != nullptr &&
                    !m_splitter->SplitError().empty()) {
                    ShowListNote(QStringLiteral("%1 could not be split in full (%2); the messages"
                                                " found before that are listed.")
                                     .arg(QDir::toNativeSeparators(name),
                                          QString::fromStdString(m_splitter->SplitError())));
                } else if (mode == RunMode::kDisplay && m_splitter != nullptr &&
                           !m_splitter->Damage().empty()) {
                    // Unreadable sectors: every message is listed, the touched ones marked.
                    ShowListNote(QStringLiteral("%1: %2.").arg(
                        QDir::toNativeSeparators(name),
                        QString::fromStdString(m_splitter->DamageText())));
                } else if (mode == RunMode::kDisplay && m_list->Model()->rowCount({}) == 0) {
                    ShowListNote("This file holds no messages.");
                }
                break;
            default:
                break;
        }
        break;
    }
    if (mode == RunMode::kSave) {
        return std::move(m_splitter);
    }
    return nullptr;
}
