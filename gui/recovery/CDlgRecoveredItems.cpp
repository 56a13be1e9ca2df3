#include "gui/recovery/CDlgRecoveredItems.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QTableWidget>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/DialogUnits.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/controls/WindowMessages.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/SharedSettings.h"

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

CDlgRecoveredItems::CDlgRecoveredItems(AppShell& shell, QWidget* parent, std::string outputRoot,
                                       std::unique_ptr<SaveJob> job)
    : QDialog(parent),
      CWindowMessageTarget(this),
      m_shell(shell),
      m_outputRoot(std::move(outputRoot)),
      m_job(std::move(job)) {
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
    // The item being saved and the time left, inside the bar.
    m_progress->setTextVisible(false);
    m_progress->setAlignment(Qt::AlignCenter);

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
    // In the place of Close while the save runs.
    m_stop = new GradientButton(this, IDC_STOP);
    m_stop->setObjectName("savingStop");
    m_stop->setGeometry(m_close->geometry());

    m_close->SetText("Close");
    m_stop->SetText("Stop");
    m_openFolder->SetText("Open Recovered Folder");
    m_import->SetText("Import Recovered Emails");
    for (GradientButton* button : {m_close, m_stop, m_openFolder, m_import}) {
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
    // Closing is refused until the job has ended; Stop stands in its place until then.
    m_close->Enable(false);
    m_close->hide();
    if (m_job != nullptr) {
        connect(m_job.get(), &SaveJob::rowsReady, this, &CDlgRecoveredItems::AddRows);
        connect(m_job.get(), &SaveJob::progressChanged, this, &CDlgRecoveredItems::ShowProgress);
        connect(m_job.get(), &WorkerJob::finished, this, &CDlgRecoveredItems::OnSavingComplete);
    }
}

// The job, if still running, is asked to stop and joined by its own destructor.
CDlgRecoveredItems::~CDlgRecoveredItems() = default;

void CDlgRecoveredItems::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    if (m_job == nullptr) {
        OnSavingComplete();
        return;
    }
    m_job->Start();
}

void CDlgRecoveredItems::OnSavingComplete() {
    if (m_complete) {
        return;
    }
    // Rows and progress sent before finished have arrived; take any left in the batch.
    AddRows();
    const bool stopped = m_job != nullptr && m_job->Stopped();
    m_complete = true;
    m_state->setText(stopped ? "Stopped by the user." : "Saving complete.");
    m_progress->setTextVisible(true);
    m_progress->setFormat(TotalsText());
    m_progress->setToolTip(TotalsText());
    m_openFolder->Enable(true);
    m_import->Enable(true);
    m_stop->hide();
    m_close->show();
    m_close->Enable(true);
    m_percent->hide();
}

QString CDlgRecoveredItems::TotalsText() const {
    const QLocale locale(QLocale::English);
    // A stopped save counts the mailboxes it never reached as well.
    const bool mailboxes = m_job != nullptr && m_job->SavesMailboxes();
    const auto total = mailboxes ? std::max<qulonglong>(m_job->MailboxCount(),
                                                        static_cast<qulonglong>(m_log->rowCount()))
                                 : static_cast<qulonglong>(m_log->rowCount());
    const char* noun =
        mailboxes ? (total == 1 ? " mailbox" : " mailboxes") : (total == 1 ? " file" : " files");
    QString text = "Saved " + locale.toString(m_saved) + " of " + locale.toString(total) + noun;
    if (m_messages > 0) {
        text += ", " + locale.toString(static_cast<qulonglong>(m_messages)) +
                (m_messages == 1 ? " message" : " messages");
    }
    return text;
}

void CDlgRecoveredItems::AddRows() {
    if (m_job == nullptr) {
        return;
    }
    for (const SaveLogEntry& entry : m_job->TakeRows()) {
        // The folder commands open the last output folder that a save reached.
        if (entry.outputReached) {
            SharedSettings::SetLastOutputFolder(entry.outputFolder);
        }
        m_saved += entry.success ? 1 : 0;
        m_messages += entry.messages;
        const int row = m_log->rowCount();
        m_log->insertRow(row);
        // Rows are never removed or sorted, so each row's colours are fixed when it is added.
        const QColor background = row % 2 == 1 ? kAlternateRow : QColor(Qt::white);
        const QString folder = QString::fromStdString(entry.outputFolder);
        const QString texts[] = {folder, entry.success ? kSuccess : kFail};
        QString tip = QString::fromStdString(entry.item);
        if (tip != folder) {
            tip += "\n→ " + folder;
        }
        if (!entry.reason.empty()) {
            tip += "\n" + QString::fromStdString(entry.reason);
        }
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setBackground(background);
            if (!entry.success) {
                item->setForeground(kFailText);
            }
            item->setToolTip(tip);
            m_log->setItem(row, column, item);
        }
        m_log->scrollToBottom();
    }
}

void CDlgRecoveredItems::ShowProgress() {
    const std::optional<SaveProgress> progress = m_job->TakeProgress();
    if (!progress || m_complete) {
        return;
    }
    const int value = std::clamp(progress->percent, 0, 100);
    m_progress->setValue(value);
    m_percent->SetText(QString::number(value) + " %");
    if (progress->item.empty()) {
        return;
    }
    QString text = QString::fromStdString(progress->item);
    if (progress->count > 1) {
        text += QString(" (%1 of %2)").arg(progress->index + 1).arg(progress->count);
    }
    if (progress->msecsLeft >= 0) {
        const int64_t seconds = (progress->msecsLeft + 999) / 1000;
        text += seconds < 60 ? QString(" · %1 s left").arg(seconds)
                             : QString(" · about %1 min left").arg((seconds + 59) / 60);
    }
    m_progress->setTextVisible(true);
    m_progress->setFormat(text);
}

intptr_t CDlgRecoveredItems::OnControlClick(int id) {
    switch (id) {
        case IDC_CLOSE:
            accept();
            break;
        case IDC_STOP:
            if (m_job != nullptr && !m_complete) {
                m_job->RequestStop();
                m_stop->Enable(false);
                m_state->setText("Stopping…");
            }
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
    return code == WM_APP_CONTROL_CLICK ? OnControlClick(static_cast<int>(wParam)) : 0;
}

void CDlgRecoveredItems::done(int result) {
    // Close, Esc and the close box all end here: refused while the job runs.
    if (m_started && !m_complete) {
        return;
    }
    QDialog::done(result);
}

void CDlgRecoveredItems::closeEvent(QCloseEvent* event) {
    if (m_started && !m_complete) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDlgRecoveredItems::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
