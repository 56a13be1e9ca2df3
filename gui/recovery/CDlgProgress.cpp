#include "gui/recovery/CDlgProgress.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QProgressBar>

#include <algorithm>

#include "engine/base/SharedSettings.h"
#include "engine/base/WindowMessages.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/shell/CMessageBox.h"

namespace {

// The worker's status line: wParam a const char* text.
constexpr int kSetStatus = WM_APP_WORK_DONE + 0x10;

const char kCannotOpen[] =
    "Source file could not open. Please check the file is being used by some other process.";

CTxStaticWnd* MakeText(QWidget* parent, int id, const char* name, const QRect& rect) {
    auto* text = new CTxStaticWnd(parent, id);
    text->setObjectName(name);
    text->setGeometry(rect);
    text->SetTextFont(18, "Segoe UI", 400, Qt::black, Qt::white);
    return text;
}

}  // namespace

CDlgProgress::CDlgProgress(RecoveryPage* owner, RunMode mode)
    : QDialog(owner),
      CWindowMessageTarget(this),
      m_owner(owner),
      m_mode(mode),
      m_progress(new QProgressBar(this)),
      m_status(MakeText(this, IDC_STATUS, "progressStatus", QRect(16, 52, 420, 24))),
      m_stop(new GradientButton(this, IDC_STOP)),
      m_percent(MakeText(this, IDC_PERCENT, "progressPercent", QRect(392, 86, 60, 24))),
      m_sourceLabel(MakeText(this, IDC_SOURCE_LABEL, "progressSourceLabel", QRect(16, 16, 96, 24))),
      m_sourcePath(MakeText(this, IDC_SOURCE_PATH, "progressSourcePath", QRect(112, 16, 340, 36))) {
    setObjectName("dlgProgress");
    setWindowTitle("Recovery is in progress");
    setModal(true);
    setFixedSize(460, 160);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_progress->setObjectName("progressBar");
    m_progress->setProperty("controlId", int{IDC_PROGRESS});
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
    const QString path = QString::fromStdString(SharedSettings::GetCurrentSourcePath());
    m_sourcePath->SetText(path);
    m_sourcePath->setToolTip(path);
    m_status->SetText({});
    m_percent->SetText("0 %");
}

intptr_t CDlgProgress::CProgressFilter::Send(int code, uintptr_t wParam, intptr_t lParam) {
    if (code == WM_APP_PROGRESS) {
        if (wParam == m_lastPercent) {
            return 1;
        }
        m_lastPercent = wParam;
    }
    return m_dialog->Send(code, wParam, lParam);
}

CDlgProgress::~CDlgProgress() {
    // The dialog closes only after the worker's last send was handled, so this never waits on
    // a worker that waits on this thread.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CDlgProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_worker.joinable() && !m_lastSend) {
        m_worker = std::jthread([this] { RunWorker(); });
    }
}

void CDlgProgress::SetStatusFromWorker(const char* text) {
    Send(kSetStatus, reinterpret_cast<uintptr_t>(text), 0);
}

void CDlgProgress::RunWorker() {
    SetStatusFromWorker("Recovery is in progress...");
    const std::string path = SharedSettings::GetCurrentSourcePath();
    MailboxSplitter* splitter = m_owner->Splitter();
    if (!path.empty() && splitter != nullptr) {
        CDriveHandle file(MailboxSplitter::OpenMailboxFile(path));
        if (!file.IsValid()) {
            m_openFailed = true;
            // In save mode the export fails on the same file and the log says "Fail".
            if (m_mode == RunMode::kDisplay) {
                m_owner->Send(WM_APP_SHOW_ERROR, reinterpret_cast<uintptr_t>(kCannotOpen), 0);
            }
        } else {
            splitter->SplitMailbox(file.Get());
            // Closed before listing: the list opens the mailbox again, exclusively.
            file = CDriveHandle();
            SetStatusFromWorker("Displaying email information. Please wait...");
            m_owner->List()->FillMessageList(*splitter);
        }
    }
    m_lastSend = true;
    Send(WM_APP_WORK_DONE, 0, 0);
}

intptr_t CDlgProgress::HandleMessage(int code, uintptr_t wParam, intptr_t) {
    switch (code) {
        case WM_APP_PROGRESS: {
            const int percent = static_cast<int>(wParam);
            m_percent->SetText(QString::number(percent) + "%");
            m_progress->setValue(percent);
            return 1;
        }
        case WM_APP_CONTROL_CLICK:
            if (static_cast<int>(wParam) == IDC_STOP &&
                CMessageBox::Question(this, "Do you want to stop the recovery process?") &&
                m_owner->Splitter() != nullptr) {
                m_owner->Splitter()->StopSplitting();
            }
            return 1;
        case WM_APP_WORK_DONE:
            // Only the worker's last send closes the dialog; an earlier one (the page's error
            // handling) must not, since the worker still has sends to make.
            if (m_lastSend) {
                m_closable = true;
                QDialog::reject();
            }
            return 1;
        case kSetStatus:
            m_status->SetText(QString::fromUtf8(reinterpret_cast<const char*>(wParam)));
            return 1;
        default:
            return 0;
    }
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
