#include "gui/recovery/CDlgRecoveredItems.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTableWidget>
#include <QThread>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/DialogUnits.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/controls/WindowMessages.h"
#include "gui/shell/AppShell.h"

namespace {

const QColor kAlternateRow(232, 232, 244);
const QColor kFailText(255, 0, 0);

// The notice takes two lines: at 16 pixels it is wider than the dialog.
constexpr int kNoticeGrowth = 12;

// Widens the two action buttons to their captions, side by side from the left.
void FitActionButtons(GradientButton* first, GradientButton* second) {
    const QFontMetrics metrics(MakeFont(16, 400));
    QRect rect = GradientButton::WidenedRect(first->geometry(),
                                             metrics.horizontalAdvance(first->Text()) + 8, false);
    first->setGeometry(rect);
    const int gap = DialogRect(5, 0, 0, 0).left();
    rect = GradientButton::WidenedRect(second->geometry(),
                                       metrics.horizontalAdvance(second->Text()) + 8, false);
    rect.moveLeft(std::max(rect.left(), first->geometry().right() + 1 + gap));
    second->setGeometry(rect);
}

}  // namespace

CDlgRecoveredItems::Work CDlgRecoveredItems::DefaultWork() {
    return [](SaveLogWindow& log) { RunSaveChecked(log); };
}

CDlgRecoveredItems::CDlgRecoveredItems(AppShell& shell, QWidget* parent, std::string outputRoot,
                                       Work work)
    : QDialog(parent),
      CWindowMessageTarget(this),
      m_shell(shell),
      m_outputRoot(std::move(outputRoot)),
      m_work(std::move(work)) {
    setObjectName("recoveredItemsDialog");
    setWindowTitle("Save Emails");
    setFixedSize(DialogRect(0, 0, 390, 186 + kNoticeGrowth).size());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_state = new QLabel(this);
    m_state->setObjectName("savingState");
    m_state->setFont(MakeFont(20, 400));
    // At least one line of its face tall, or the descenders of "progress" are cut off.
    QRect stateRect = DialogRect(7, 3, 140, 13);
    stateRect.setHeight(std::max(stateRect.height(), QFontMetrics(m_state->font()).height()));
    m_state->setGeometry(stateRect);
    m_state->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_state->setText("Saving is in progress.");

    m_percent = new CTxStaticWnd(this, IDC_PERCENT);
    m_percent->setObjectName("savingPercent");
    m_percent->setGeometry(DialogRect(150, 6, 38, 13));
    m_percent->SetTextFont(16, "Segoe UI", 400, Qt::black);
    m_percent->SetText("0 %");

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("savingProgress");
    m_progress->setGeometry(DialogRect(7, 19, 376, 15));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_notice = new CTxStaticWnd(this, IDC_NOTICE);
    m_notice->setObjectName("savingNotice");
    m_notice->setGeometry(DialogRect(7, 37, 376, 17 + kNoticeGrowth));
    m_notice->SetTextFont(16, "Segoe UI", 400, kFailText);
    m_notice->SetText(
        "To import recovered emails, you need to drag and drop recovered .eml files to the "
        "respective folder.");

    auto* logGroup = new QGroupBox("Saving log", this);
    logGroup->setObjectName("savingLogGroup");
    logGroup->setGeometry(DialogRect(7, 54 + kNoticeGrowth, 376, 101));

    m_log = new QTableWidget(0, 2, this);
    m_log->setObjectName("savingLog");
    m_log->setGeometry(DialogRect(14, 66 + kNoticeGrowth, 362, 81));
    m_log->setFont(MakeFont(16, 400));
    m_log->setHorizontalHeaderLabels({"File Path", "Status"});
    m_log->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_log->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_log->verticalHeader()->hide();
    m_log->setShowGrid(true);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setWordWrap(false);
    m_log->setTextElideMode(Qt::ElideLeft);
    const int quarter = width() / 4;
    m_log->setColumnWidth(0, 3 * quarter);
    m_log->setColumnWidth(1, quarter);

    m_openFolder = new GradientButton(this, IDC_OPEN_FOLDER);
    m_openFolder->setObjectName("savingOpenFolder");
    m_openFolder->setGeometry(DialogRect(7, 164 + kNoticeGrowth, 109, 19));
    m_import = new GradientButton(this, IDC_IMPORT);
    m_import->setObjectName("savingImport");
    m_import->setGeometry(DialogRect(121, 164 + kNoticeGrowth, 109, 19));
    m_close = new GradientButton(this, IDC_CLOSE);
    m_close->setObjectName("savingClose");
    m_close->setGeometry(DialogRect(319, 161 + kNoticeGrowth, 64, 22));

    m_close->SetText("Close");
    m_openFolder->SetText("Open Recovered Folder");
    m_import->SetText("Import Recovered Emails");
    for (GradientButton* button : {m_close, m_openFolder, m_import}) {
        button->SetFont(16, "Segoe UI", 400);
    }
    FitActionButtons(m_openFolder, m_import);
    // The 19-unit buttons at the designed place reach below the dialog in the substitute fonts'
    // unit size: they share the Close button's row, which ends inside it.
    for (GradientButton* button : {m_openFolder, m_import}) {
        button->setGeometry(button->x(), m_close->y(), button->width(), m_close->height());
    }
    m_openFolder->Enable(false);
    m_import->Enable(false);
    // Closing is refused until the worker has ended; the disabled button says so.
    m_close->Enable(false);
}

CDlgRecoveredItems::~CDlgRecoveredItems() {
    // Normally the worker ended before the dialog could close. Should the dialog be destroyed
    // any other way, the worker may be waiting for this thread: serve it until it is done, or
    // joining would wait for ever.
    if (m_worker.joinable()) {
        while (!m_complete) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_worker.join();
    }
}

void CDlgRecoveredItems::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_worker.joinable() && !m_complete) {
        m_worker = std::jthread([this] { SavingWorker(); });
    }
}

void CDlgRecoveredItems::SavingWorker() {
    if (m_work) {
        m_work(*this);
    }
    RunOnOwnerThread([this] { OnSavingComplete(); });
}

void CDlgRecoveredItems::OnSavingComplete() {
    m_state->setText("Saving complete.");
    m_openFolder->Enable(true);
    m_import->Enable(true);
    m_close->Enable(true);
    m_percent->hide();
    m_complete = true;
}

void CDlgRecoveredItems::RunOnOwnerThread(const std::function<void()>& task) {
    if (thread() == QThread::currentThread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(this, task, Qt::BlockingQueuedConnection);
}

void CDlgRecoveredItems::AddLogRow(const std::string& path, bool ok) {
    RunOnOwnerThread([this, &path, ok] {
        const int row = m_log->rowCount();
        m_log->insertRow(row);
        // Rows are never removed or sorted, so each row's colours are fixed when it is added.
        const QColor background = row % 2 == 1 ? kAlternateRow : QColor(Qt::white);
        const QString texts[] = {QString::fromStdString(path), ok ? kSuccess : kFail};
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setBackground(background);
            if (!ok) {
                item->setForeground(kFailText);
            }
            item->setToolTip(texts[column]);
            m_log->setItem(row, column, item);
        }
        m_log->scrollToBottom();
    });
}

intptr_t CDlgRecoveredItems::OnSaveProgress(uintptr_t percent) {
    const int value = static_cast<int>(std::min<uintptr_t>(percent, 100));
    m_progress->setValue(value);
    m_percent->SetText(QString::number(value) + " %");
    return 1;
}

intptr_t CDlgRecoveredItems::OnControlClick(int id) {
    switch (id) {
        case IDC_CLOSE:
            accept();
            break;
        case IDC_OPEN_FOLDER:
            if (m_complete) {
                m_shell.OpenRecoveredFolder();
            }
            break;
        case IDC_IMPORT:
            if (m_complete) {
                m_shell.OpenImportHelp();
            }
            break;
        default:
            break;
    }
    return 1;
}

intptr_t CDlgRecoveredItems::HandleMessage(int code, uintptr_t wParam, intptr_t) {
    switch (code) {
        case WM_APP_PROGRESS:
            return OnSaveProgress(wParam);
        case WM_APP_CONTROL_CLICK:
            return OnControlClick(static_cast<int>(wParam));
        default:
            return 0;
    }
}

void CDlgRecoveredItems::done(int result) {
    // Close, Esc and the close box all end here: refused while the worker runs.
    if (m_worker.joinable() && !m_complete) {
        return;
    }
    QDialog::done(result);
}

void CDlgRecoveredItems::closeEvent(QCloseEvent* event) {
    if (m_worker.joinable() && !m_complete) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDlgRecoveredItems::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
