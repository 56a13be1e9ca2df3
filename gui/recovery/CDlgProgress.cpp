#include "gui/recovery/CDlgProgress.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/recovery/MailboxRunJob.h"

namespace {

CTxStaticWnd* MakeText(QWidget* parent, const char* name, const QRect& rect) {
    auto* text = new CTxStaticWnd(parent);
    text->setObjectName(name);
    text->setGeometry(rect);
    text->SetTextFont(18, "Segoe UI", 400, Qt::black, Qt::white);
    return text;
}

}  // namespace

CDlgProgress::CDlgProgress(MailboxRunJob& job, QWidget* parent)
    : QDialog(parent),
      m_job(job),
      m_progress(new QProgressBar(this)),
      m_status(MakeText(this, "progressStatus", QRect(16, 52, 420, 24))),
      m_stop(new GradientButton(this)),
      m_percent(MakeText(this, "progressPercent", QRect(392, 86, 60, 24))),
      m_sourceLabel(MakeText(this, "progressSourceLabel", QRect(16, 16, 96, 24))),
      m_sourcePath(MakeText(this, "progressSourcePath", QRect(112, 16, 340, 36))),
      m_count(MakeText(this, "progressCount", QRect(16, 122, 320, 24))) {
    setObjectName("dlgProgress");
    setWindowTitle("Recovery is in progress");
    setModal(true);
    setFixedSize(460, 160);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_progress->setObjectName("progressBar");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(16, 86, 368, 22);
    m_stop->setObjectName("progressStop");
    m_stop->setGeometry(352, 118, 92, 32);
    m_stop->SetText("Stop");
    m_stop->SetFont(15, "Segoe UI", 700);

    m_sourceLabel->SetText("Source File :");
    // The label takes the width its face needs, and the path the rest of one line: a path
    // broken over lines would be cut off half-way by the status line below it.
    const int labelWidth = std::max(
        m_sourceLabel->width(),
        QFontMetrics(m_sourceLabel->TextFont()).horizontalAdvance(m_sourceLabel->Text()) + 4);
    m_sourceLabel->resize(labelWidth, m_sourceLabel->height());
    const int pathLeft = m_sourceLabel->x() + labelWidth;
    m_sourcePath->setGeometry(pathLeft, m_sourceLabel->y(), width() - 8 - pathLeft,
                              m_sourceLabel->height());
    m_sourcePath->SetElideMode(Qt::ElideMiddle);
    const QString path = QString::fromStdString(m_job.Path());
    m_sourcePath->SetText(path);
    m_sourcePath->setToolTip(path);
    m_status->SetText({});
    m_percent->SetText("0%");
    m_count->SetText({});

    connect(&m_job, &MailboxRunJob::progressChanged, this, &CDlgProgress::ShowProgress);
    connect(&m_job, &MailboxRunJob::listingStarted, this,
            [this] { m_status->SetText("Displaying email information. Please wait..."); });
    connect(&m_job, &MailboxRunJob::finished, this, &CDlgProgress::OnJobFinished);
    connect(m_stop, &GradientButton::clicked, this, &CDlgProgress::OnStop);
}

CDlgProgress::~CDlgProgress() = default;

void CDlgProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    m_status->SetText("Recovery is in progress...");
    m_job.Start();
}

void CDlgProgress::ShowProgress() {
    if (const std::optional<MailboxRunProgress> progress = m_job.TakeProgress()) {
        m_percent->SetText(QString::number(progress->percent) + "%");
        m_progress->setValue(progress->percent);
        if (progress->rows > 0) {
            const auto rows = static_cast<qulonglong>(progress->rows);
            m_count->SetText(QLocale(QLocale::English).toString(rows) +
                             (rows == 1 ? " message listed" : " messages listed"));
        }
    }
}

void CDlgProgress::OnJobFinished() {
    ShowProgress();
    m_closable = true;
    QDialog::reject();
}

void CDlgProgress::OnStop() {
    // A second Stop, after the split was stopped, ends the listing of what it found.
    if (m_job.StopRequested()) {
        m_job.StopListing();
    } else {
        m_job.RequestStop();
    }
    m_status->SetText("Stopping...");
}

void CDlgProgress::reject() {
    if (m_closable) {
        QDialog::reject();
    }
}

void CDlgProgress::closeEvent(QCloseEvent* event) {
    if (!m_closable) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QString CDlgProgress::StatusText() const {
    return m_status->Text();
}
QString CDlgProgress::PercentText() const {
    return m_percent->Text();
}
int CDlgProgress::ProgressValue() const {
    return m_progress->value();
}
QString CDlgProgress::CountText() const {
    return m_count->Text();
}
