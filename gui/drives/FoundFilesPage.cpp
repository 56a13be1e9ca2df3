#include "gui/drives/FoundFilesPage.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <array>

#include "engine/drives/FormatDriveSize.h"
#include "engine/drives/FoundFile.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/drives/PageLayout.h"
#include "gui/shell/AppShell.h"

namespace {

// The row's state image: 1 an empty tick box, 4 a ticked one.
constexpr int kStateRole = Qt::UserRole + 2;
constexpr int kStateUnticked = 1;
constexpr int kStateTicked = 4;
constexpr int kStateImageSize = 13;
constexpr int kStateImageLeft = 4;
const QColor kAlternateRow(232, 232, 244);

QRect StateImageIn(const QRect& cell) {
    return {cell.left() + kStateImageLeft, cell.top() + (cell.height() - kStateImageSize) / 2,
            kStateImageSize, kStateImageSize};
}

// Odd rows on the alternate colour, even rows white; column 0 carries the row's tick box in
// front of its text.
class CFoundRowDelegate : public QStyledItemDelegate {
public:
    explicit CFoundRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
        const QImage strip = LoadPicture(152);
        for (int i = 0; i < 4; ++i) {
            m_states[static_cast<size_t>(i)] =
                strip.copy(i * kStateImageSize, 0, kStateImageSize, kStateImageSize);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        QColor background = index.row() % 2 == 1 ? kAlternateRow : QColor(Qt::white);
        if (selected) {
            background = option.palette.color(QPalette::Highlight);
        }
        painter->fillRect(option.rect, background);
        QRect text = option.rect.adjusted(kStateImageLeft, 0, -2, 0);
        if (index.column() == 0) {
            const int state = index.data(kStateRole).toInt();
            if (state >= 1 && state <= 4) {
                painter->drawImage(StateImageIn(option.rect),
                                   m_states[static_cast<size_t>(state - 1)]);
            }
            text.setLeft(text.left() + kStateImageSize + 4);
        }
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    std::array<QImage, 4> m_states;
};

}  // namespace

FoundFilesPage::FoundFilesPage(AppShell& shell, QWidget* parent, ChosenDrive drive,
                               ScanJob::Runner scan)
    : QWidget(parent), m_shell(shell), m_drive(std::move(drive)), m_scan(std::move(scan)) {
    setObjectName("foundFilesPage");
    resize(1000, 600);

    m_frame = new QGroupBox("Select recovered files to save", this);
    m_frame->setObjectName("foundFrame");
    m_frame->setGeometry(DialogUnits(QRect(6, 7, 660, 314)));
    m_buttonFrame = new QGroupBox(this);
    m_buttonFrame->setGeometry(DialogUnits(QRect(0, 316, 677, 57)));

    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName("foundList");
    m_list->setGeometry(DialogUnits(QRect(14, 26, 643, 208)));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("foundProgress");
    m_progress->setGeometry(DialogUnits(QRect(11, 296, 647, 15)));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_stop = new GradientButton(this);
    m_stop->setObjectName("foundStop");
    m_stop->setGeometry(DialogUnits(QRect(587, 327, 79, 24)));
    m_back = new GradientButton(this);
    m_back->setObjectName("foundBack");
    m_back->setGeometry(DialogUnits(QRect(503, 327, 79, 24)));

    auto caption = [this](const char* name, const QRect& units) {
        auto* text = new CTxStaticWnd(this);
        text->setObjectName(name);
        text->setGeometry(DialogUnits(units));
        return text;
    };
    m_driveCaption = caption("foundDriveCaption", {13, 244, 85, 13});
    m_percentCaption = caption("foundPercentCaption", {286, 281, 47, 13});
    m_countCaption = caption("foundCountCaption", {13, 260, 87, 13});
    m_sizeCaption = caption("foundSizeCaption", {13, 277, 90, 13});

    auto value = [this](const char* name, const QRect& units, const QString& text = {}) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setGeometry(DialogUnits(units));
        return label;
    };
    m_percent = value("foundPercent", {333, 281, 29, 13});
    m_count = value("foundCount", {105, 261, 30, 13});
    m_driveText = value("foundDrive", {105, 245, 377, 13});
    m_size = value("foundSize", {105, 278, 90, 13}, "0 MB");
    connect(m_stop, &GradientButton::clicked, this, &FoundFilesPage::OnStop);
    connect(m_back, &GradientButton::clicked, this, &FoundFilesPage::OnBack);
}

FoundFilesPage::~FoundFilesPage() {
    StopScan();
    m_shell.SetSaveEnabled(false);
}

void FoundFilesPage::Start() {
    if (m_job != nullptr) {
        return;
    }
    const QFont large = MakeFont(22, 700);
    const QFont bold = MakeFont(16, 700);
    m_frame->setFont(large);

    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(22);
    m_list->horizontalHeader()->setFont(bold);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setHorizontalHeaderLabels({"File Name", "Size"});
    const int half = m_list->contentsRect().width() / 2;
    m_list->setColumnWidth(0, half);
    m_list->setColumnWidth(1, half);
    m_list->setItemDelegate(new CFoundRowDelegate(m_list));
    m_list->viewport()->installEventFilter(this);

    for (QLabel* label : {m_driveText, m_count, m_percent, m_size}) {
        label->setFont(bold);
    }
    m_driveText->setText(QString::fromStdString(m_drive.label));

    for (CTxStaticWnd* text : {m_sizeCaption, m_driveCaption, m_countCaption, m_percentCaption}) {
        text->SetTextFont(16, "Segoe UI", 100, Qt::black, Qt::white);
    }
    m_sizeCaption->SetText("Selected file size : ");
    m_driveCaption->SetText("Drive                   :");
    m_countCaption->SetText("Found files          : ");
    m_percentCaption->SetText("Progress : ");

    m_stop->SetText("Stop");
    m_stop->SetFont(18, "Segoe UI", 700);
    m_back->SetText("<< Back");
    m_back->SetFont(18, "Segoe UI", 700);

    m_count->setText("0");
    m_shell.SetNextEnabled(false);

    SetLook(false);
    m_scanning = true;
    m_job = std::make_unique<ScanJob>(m_drive.scan, m_scan);
    connect(m_job.get(), &ScanJob::hitsReady, this, &FoundFilesPage::TakeHits);
    connect(m_job.get(), &ScanJob::progressChanged, this, &FoundFilesPage::TakeProgress);
    connect(m_job.get(), &ScanJob::finished, this, &FoundFilesPage::OnScanDone);
    m_job->Start();
}

void FoundFilesPage::StopScan() {
    // Reports still queued for the page find no job and are dropped.
    m_job.reset();
    m_scanning = false;
}

void FoundFilesPage::TakeHits() {
    if (m_job == nullptr) {
        return;
    }
    for (const FoundFile& hit : m_job->TakeHits()) {
        AddRow(hit);
    }
    m_count->setText(QString::number(m_list->rowCount()));
}

void FoundFilesPage::TakeProgress() {
    if (m_job == nullptr) {
        return;
    }
    if (const std::optional<int> percent = m_job->TakeProgress()) {
        m_progress->setValue(*percent);
        m_percent->setText(QString::number(*percent) + "%");
    }
}

void FoundFilesPage::OnScanDone() {
    if (m_job == nullptr) {
        return;
    }
    TakeHits();
    TakeProgress();
    m_scanning = false;
    SetLook(true);
    m_finished = true;
}

void FoundFilesPage::SetLook(bool done) {
    m_shell.SetBackEnabled(done);
    m_back->Enable(done);
    m_stop->Enable(!done);
    m_progress->setVisible(!done);
    m_percent->setVisible(!done);
    m_percentCaption->setVisible(!done);
    m_sizeCaption->setVisible(done);
    m_size->setVisible(done);
}

// Row n shows the n-th hit: the scan reports them in found order.
void FoundFilesPage::AddRow(const FoundFile& hit) {
    m_hits.push_back(hit);
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    auto* name = new QTableWidgetItem(QStringLiteral("File#%1").arg(row + 1));
    name->setData(kStateRole, hit.selected != 0 ? kStateTicked : kStateUnticked);
    m_list->setItem(row, 0, name);
    m_list->setItem(row, 1,
                    new QTableWidgetItem(QString::fromStdString(FormatDriveSize(hit.length))));
}

const FoundFile* FoundFilesPage::RecordAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_hits.size()) {
        return nullptr;
    }
    return &m_hits[static_cast<size_t>(row)];
}

std::vector<FoundFileToSave> FoundFilesPage::TickedFiles() const {
    return TickedFoundFiles(m_hits);
}

QRect FoundFilesPage::StateImageRect(int row) const {
    return StateImageIn(m_list->visualRect(m_list->model()->index(row, 0)));
}

void FoundFilesPage::OnListClick(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid() || index.column() != 0 ||
        !StateImageRect(index.row()).contains(position)) {
        return;
    }
    if (IsBusy()) {
        CMessageBox::Information(
            this,
            "Scanning is in progress, stop scanning using STOP button to save recovered files.");
        return;
    }
    if (static_cast<size_t>(index.row()) >= m_hits.size()) {
        return;
    }
    FoundFile& record = m_hits[static_cast<size_t>(index.row())];
    record.selected = record.selected != 0 ? 0 : 1;
    m_tickedSize =
        record.selected != 0 ? m_tickedSize + record.length : m_tickedSize - record.length;
    m_list->item(index.row(), 0)
        ->setData(kStateRole, record.selected != 0 ? kStateTicked : kStateUnticked);
    m_size->setText(QString::fromStdString(FormatDriveSize(m_tickedSize)));
    m_shell.SetSaveEnabled(m_tickedSize != 0);
}

void FoundFilesPage::OnStop() {
    if (CMessageBox::Show(this, "Do you want to stop the scanning process?", "Confirmation",
                          QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        if (m_job != nullptr) {
            m_job->RequestStop();
        }
    }
}

void FoundFilesPage::OnBack() {
    if (!CMessageBox::Question(this, "Do you want to move to last page?")) {
        return;
    }
    // The host deletes this page: nothing of it may be touched afterwards.
    m_shell.ShowPage(PageId::Drives);
}

bool FoundFilesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            OnListClick(mouse->position().toPoint());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FoundFilesPage::closeEvent(QCloseEvent* event) {
    StopScan();
    m_shell.SetSaveEnabled(false);
    event->accept();
}

void FoundFilesPage::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
