#include "gui/recovery/SavingLogDialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTableWidget>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/shell/AppShell.h"

namespace {

const QColor kAlternateRow(232, 232, 244);
const QColor kNoticeText(3, 31, 105);
// The reason column keeps at least this much of a narrow log, when a row has one.
constexpr int kReasonMinimum = 140;
const QColor kFailText(255, 0, 0);
const QColor kStoppedText(170, 100, 0);

// What the notice says about bringing the saved mail into a mail program.
QString ImportNotice(SaveFormat format) {
    return format == SaveFormat::Mbox
               ? "To import the recovered mailboxes, open each mbox file with an import add-on of "
                 "your mail program, or copy them into Thunderbird's Local Folders while it is "
                 "closed (see Import Recovered Emails)."
               : "To import recovered emails, you need to drag and drop recovered .eml files to "
                 "the respective folder.";
}

// A button of the bottom row, never narrower than its caption.
void FitButton(GradientButton* button, const QString& text) {
    button->SetText(text);
    button->SetFont(16, "Segoe UI", 400);
    button->setMinimumSize(button->sizeHint().width(), 40);
}

}  // namespace

SavingLogDialog::SavingLogDialog(AppShell& shell, QWidget* parent, std::string outputRoot,
                                 std::unique_ptr<SaveJob> job)
    : QDialog(parent), m_shell(shell), m_outputRoot(std::move(outputRoot)), m_job(std::move(job)) {
    setObjectName("recoveredItemsDialog");
    setWindowTitle("Save Emails");
    setSizeGripEnabled(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_state = new QLabel(this);
    m_state->setObjectName("savingState");
    m_state->setFont(MakeFont(20, 400));
    m_state->setText("Saving is in progress.");

    m_percent = new CTxStaticWnd(this);
    m_percent->setObjectName("savingPercent");
    m_percent->SetTextFont(16, "Segoe UI", 400, Qt::black);
    m_percent->SetText("0 %");
    m_percent->setFixedSize(QFontMetrics(MakeFont(16, 400)).horizontalAdvance("100 %") + 8,
                            QFontMetrics(MakeFont(16, 400)).height() + 2);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("savingProgress");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    // The item being saved and the time left, inside the bar.
    m_progress->setTextVisible(false);
    m_progress->setAlignment(Qt::AlignCenter);

    m_notice = new QLabel(this);
    m_notice->setObjectName("savingNotice");
    m_notice->setFont(MakeFont(16, 400));
    m_notice->setWordWrap(true);
    // Advice, not a failure: only failures are red.
    QPalette notice = m_notice->palette();
    notice.setColor(QPalette::WindowText, kNoticeText);
    m_notice->setPalette(notice);
    m_notice->setText(ImportNotice(m_job != nullptr ? m_job->Format() : SaveFormat::EmlFiles));

    auto* logGroup = new QGroupBox("Saving log", this);
    logGroup->setObjectName("savingLogGroup");

    m_log = new QTableWidget(0, kColumns, logGroup);
    m_log->setObjectName("savingLog");
    m_log->setFont(MakeFont(16, 400));
    const bool mailboxes = m_job == nullptr || m_job->SavesMailboxes();
    m_log->setHorizontalHeaderLabels(
        {"Result", mailboxes ? "Mailbox" : "File", "Output folder", "Reason"});
    for (int column = 0; column < kColumns; ++column) {
        m_log->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_log->verticalHeader()->hide();
    m_log->setShowGrid(true);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setWordWrap(false);
    // A shortened cell keeps both ends: a path its root and its mailbox, a reason its cause and
    // its file; the tooltip has the whole text.
    m_log->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = m_log->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    const QFontMetrics cells(m_log->font());
    m_log->setColumnWidth(kResultColumn, cells.horizontalAdvance("Success") + 24);
    m_log->setColumnWidth(kMailboxColumn, 250);
    m_log->setColumnWidth(kOutputColumn, 300);
    for (const int column : {kMailboxColumn, kOutputColumn, kReasonColumn}) {
        m_widest[column] = header->sectionSizeHint(column);
    }
    m_log->viewport()->installEventFilter(this);
    // A column the user sizes stays as sized.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_fitting && (column == kMailboxColumn || column == kOutputColumn)) {
            m_sizedByUser = true;
        }
    });

    m_totals = new QLabel(logGroup);
    m_totals->setObjectName("savingTotals");
    m_totals->setFont(MakeFont(16, 400));
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* logLayout = new QVBoxLayout(logGroup);
    logLayout->addWidget(m_log, 1);
    logLayout->addWidget(m_totals);

    m_openFolder = new GradientButton(this);
    m_openFolder->setObjectName("savingOpenFolder");
    m_import = new GradientButton(this);
    m_import->setObjectName("savingImport");
    m_close = new GradientButton(this);
    m_close->setObjectName("savingClose");
    // In the place of Close while the save runs.
    m_stop = new GradientButton(this);
    m_stop->setObjectName("savingStop");
    FitButton(m_close, "Close");
    FitButton(m_stop, "Stop");
    FitButton(m_openFolder, "Open Recovered Folder");
    FitButton(m_import, "Import Recovered Emails");

    auto* top = new QHBoxLayout;
    top->addWidget(m_state, 1);
    top->addWidget(m_percent);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_openFolder);
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_progress);
    layout->addWidget(m_notice);
    layout->addWidget(logGroup, 1);
    layout->addLayout(buttons);
    resize(std::max(minimumSizeHint().width(), 820), 520);

    // Tab walks the page top to bottom, then the buttons left to right.
    setTabOrder(m_log, m_openFolder);
    setTabOrder(m_openFolder, m_import);
    setTabOrder(m_import, m_stop);
    setTabOrder(m_stop, m_close);

    m_openFolder->Enable(false);
    m_import->Enable(false);
    // Closing is refused until the job has ended; Stop stands in its place until then.
    m_close->Enable(false);
    m_close->hide();
    if (m_job != nullptr) {
        connect(m_job.get(), &SaveJob::rowsReady, this, &SavingLogDialog::AddRows);
        connect(m_job.get(), &SaveJob::progressChanged, this, &SavingLogDialog::ShowProgress);
        connect(m_job.get(), &WorkerJob::finished, this, &SavingLogDialog::OnSavingComplete);
    }
    connect(m_close, &GradientButton::clicked, this, &SavingLogDialog::OnClose);
    connect(m_stop, &GradientButton::clicked, this, &SavingLogDialog::OnStop);
    connect(m_openFolder, &GradientButton::clicked, this, &SavingLogDialog::OnOpenFolder);
    connect(m_import, &GradientButton::clicked, this, &SavingLogDialog::OnImport);
}

// The job, if still running, is asked to stop and joined by its own destructor.
SavingLogDialog::~SavingLogDialog() = default;

void SavingLogDialog::showEvent(QShowEvent* event) {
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

void SavingLogDialog::OnSavingComplete() {
    if (m_complete) {
        return;
    }
    // Rows and progress sent before finished have arrived; take any left in the batch.
    AddRows();
    const bool stopped = m_job != nullptr && m_job->Stopped();
    m_complete = true;
    m_state->setText(stopped ? "Stopped by the user." : "Saving complete.");
    // A stopped save did not get to the end, so its bar does not claim it did.
    if (!stopped) {
        m_progress->setValue(m_progress->maximum());
    }
    // The totals line below the log says what was saved.
    m_progress->setTextVisible(false);
    m_totals->setText(TotalsText());
    m_openFolder->Enable(true);
    m_import->Enable(true);
    m_stop->hide();
    m_close->show();
    m_close->Enable(true);
    m_close->setFocus();
    m_percent->hide();
}

QString SavingLogDialog::TotalsText() const {
    // A stopped save counts the mailboxes it never reached as well.
    const bool mailboxes = m_job != nullptr && m_job->SavesMailboxes();
    // The rows of rebuilt messages are no mailboxes of their own; a folder with nothing to save
    // is counted apart.
    const uint64_t rows =
        static_cast<uint64_t>(m_log->rowCount() - (mailboxes ? m_rebuiltRows + m_nothingRows : 0));
    const uint64_t total =
        mailboxes
            ? std::max<uint64_t>(m_job->MailboxCount() - static_cast<size_t>(m_nothingRows), rows)
            : rows;
    SaveTotals totals{mailboxes ? SaveTotals::Unit::Mailboxes : SaveTotals::Unit::Files,
                      static_cast<uint64_t>(m_saved),
                      total,
                      m_messages,
                      m_deleted,
                      m_warned};
    totals.rebuilt = m_rebuilt;
    totals.nothingToSave = static_cast<uint64_t>(m_nothingRows);
    return QString::fromStdString(SaveTotalsText(totals));
}

void SavingLogDialog::AddRows() {
    if (m_job == nullptr) {
        return;
    }
    for (const SaveLogEntry& entry : m_job->TakeRows()) {
        // The folder commands open the last output folder that a save reached.
        if (entry.outputReached) {
            m_shell.SetLastOutputFolder(entry.outputFolder);
        }
        // A rebuilt row is no mailbox of its own, unless it stands for a folder whose mailbox
        // is gone: its messages count, not the row.
        m_saved += entry.success && (!entry.rebuilt || entry.indexOnly) && !entry.nothingToSave;
        m_rebuiltRows += entry.rebuilt && !entry.indexOnly ? 1 : 0;
        m_nothingRows += entry.nothingToSave ? 1 : 0;
        m_rebuilt += entry.rebuilt ? entry.messages : 0;
        m_messages += entry.messages;
        m_deleted += entry.deleted;
        m_warned += entry.warned ? 1 : 0;
        const int row = m_log->rowCount();
        m_log->insertRow(row);
        // Rows are never removed or sorted, so each row's colours are fixed when it is added.
        const QColor background = row % 2 == 1 ? kAlternateRow : QColor(Qt::white);
        const QString output =
            QString::fromStdString(entry.output.empty() ? entry.outputFolder : entry.output);
        const QString texts[kColumns] = {
            entry.nothingToSave ? kSkipped
            : entry.success     ? (entry.rebuilt ? QString("Rebuilt") : kSuccess)
                                : (entry.stopped ? kStopped : kFail),
            QString::fromStdString(entry.item), output, QString::fromStdString(entry.reason)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setBackground(background);
            if (!entry.success) {
                item->setForeground(entry.stopped ? kStoppedText : kFailText);
            } else if (entry.nothingToSave) {
                item->setForeground(kStoppedText);  // mail is lost, though nothing failed
            }
            // The whole text, however narrow the column.
            item->setToolTip(texts[column]);
            m_log->setItem(row, column, item);
            m_widest[column] =
                std::max(m_widest[column],
                         QFontMetrics(m_log->font()).horizontalAdvance(texts[column]) + 16);
        }
        m_totals->setText(TotalsText());
        m_log->scrollToBottom();
    }
    FitColumns();
}

bool SavingLogDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_log->viewport() && event->type() == QEvent::Resize) {
        FitColumns();
    }
    return QDialog::eventFilter(watched, event);
}

void SavingLogDialog::FitColumns() {
    if (m_sizedByUser) {
        return;
    }
    // The output folder comes first: it ends with the mailbox's own path, so the mailbox column
    // may be cut sooner. The reason, last, takes what is left, and a sixth at least once a row
    // has one.
    const int room = m_log->viewport()->width() - m_log->columnWidth(kResultColumn);
    const int reason = std::min(m_widest[kReasonColumn], std::max(kReasonMinimum, room / 6));
    const int output = std::max(80, std::min(m_widest[kOutputColumn], room - reason - room / 5));
    const int mailbox = std::max(60, std::min(m_widest[kMailboxColumn], room - output - reason));
    m_fitting = true;
    m_log->setColumnWidth(kMailboxColumn, mailbox);
    m_log->setColumnWidth(kOutputColumn, output);
    m_fitting = false;
}

void SavingLogDialog::ShowProgress() {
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

void SavingLogDialog::OnClose() {
    accept();
}

void SavingLogDialog::OnStop() {
    if (m_job != nullptr && !m_complete) {
        m_job->RequestStop();
        m_stop->Enable(false);
        m_state->setText("Stopping…");
    }
}

void SavingLogDialog::OnOpenFolder() {
    if (m_complete) {
        m_shell.OpenRecoveredFolder();
    }
}

void SavingLogDialog::OnImport() {
    if (m_complete) {
        m_shell.OpenImportHelp();
    }
}

void SavingLogDialog::done(int result) {
    // Close, Esc and the close box all end here: refused while the job runs.
    if (m_started && !m_complete) {
        return;
    }
    QDialog::done(result);
}

void SavingLogDialog::closeEvent(QCloseEvent* event) {
    if (m_started && !m_complete) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SavingLogDialog::keyPressEvent(QKeyEvent* event) {
    // Return presses the button standing for the dialog's default: Close once saving is done
    // (a focused button takes Return itself first).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_complete) {
            OnClose();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void SavingLogDialog::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
