#include "gui/disk/DiskRecoveryPage.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "engine/disk/DiskExport.h"
#include "engine/disk/DiskSource.h"
#include "engine/drives/FormatDriveSize.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/Pictures.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/disk/DiskRecoveryJob.h"
#include "gui/drives/InventoryJob.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/shell/AppShell.h"

namespace {

const char kTitle[] = "Find deleted mail on a drive or disk image";
const char kNoteStyle[] =
    "QLabel { background: #fff8dc; border: 1px solid #d8c890; padding: 4px; color: #333; }";
const char kImageFilter[] =
    "Disk images (*.img *.dd *.raw *.bin *.iso *.001 *.E01 *.e01 *.Ex01 *.vhd *.vmdk);;"
    "All files (*)";

QString SizeText(uint64_t bytes) {
    return QString::fromStdString(FormatDriveSize(bytes));
}

QString TimeLeftText(double seconds) {
    if (seconds < 0) {
        return QStringLiteral("working out the time left");
    }
    const auto whole = static_cast<qint64>(std::ceil(seconds));
    if (whole < 60) {
        return QStringLiteral("about %1 s left").arg(whole);
    }
    if (whole < 3600) {
        return QStringLiteral("about %1 min %2 s left").arg(whole / 60).arg(whole % 60);
    }
    return QStringLiteral("about %1 h %2 min left").arg(whole / 3600).arg((whole % 3600) / 60);
}

QString PhaseText(const DiskJobProgress& progress) {
    if (progress.copying) {
        return QStringLiteral("Copying what was found for the list...");
    }
    switch (progress.disk.phase) {
        case DiskProgress::Phase::ReadingFileSystems:
            return QStringLiteral("Reading the file systems, deleted entries included...");
        case DiskProgress::Phase::ReadingMailboxes:
            return QStringLiteral("Reading the mail files found...");
        case DiskProgress::Phase::Carving:
            return QStringLiteral("Looking for messages in the free space...");
    }
    return {};
}

QString Plural(uint64_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

QPushButton* MakeButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFont(MakeFont(16, 400));
    button->setMinimumHeight(30);
    return button;
}

}  // namespace

DiskRecoveryPage::DiskRecoveryPage(AppShell& shell, QWidget* parent, DiskPageInputs inputs)
    : QWidget(parent),
      m_shell(shell),
      m_inputs(std::move(inputs)),
      m_steps(new QStackedWidget(this)),
      m_drives(new QTreeWidget),
      m_imagePath(new QLineEdit),
      m_note(new QLabel),
      m_find(MakeButton("Find Mail", "diskFindButton")),
      m_workButton(MakeButton("Choose a Folder for the Copies...", "diskWorkFolderButton")),
      m_runSource(new QLabel),
      m_runPhase(new QLabel),
      m_bar(new QProgressBar),
      m_runDetail(new QLabel),
      m_stop(MakeButton("Stop", "diskStopButton")),
      m_workParent(QString::fromStdString(m_inputs.workParent)) {
    setObjectName("diskRecoveryPage");
    m_chooseStep = BuildChooseStep();
    m_runStep = BuildRunStep();
    m_steps->addWidget(m_chooseStep);
    m_steps->addWidget(m_runStep);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_steps);
    if (!DiskSupportAvailable()) {
        ShowChooseStep("Reading drives and disk images is not available in this build.");
        m_find->setEnabled(false);
    }
}

DiskRecoveryPage::~DiskRecoveryPage() {
    // The results hold a mailbox of the work folder open: they go before it.
    DropResults();
    m_job.reset();
}

QWidget* DiskRecoveryPage::BuildChooseStep() {
    auto* step = new QWidget;
    step->setObjectName("diskChooseStep");
    auto* title = new QLabel(kTitle);
    title->setObjectName("diskTitle");
    title->setFont(MakeFont(28, 400));
    title->setStyleSheet("color: rgb(3, 31, 105);");
    auto* intro = new QLabel(
        "Mailvane reads the drive or image and writes nothing to it. It finds the Thunderbird "
        "profiles and mail files its file systems still name, deleted ones included, then "
        "messages left in the free space. Save what it finds to a folder on another disk.");
    intro->setObjectName("diskIntro");
    intro->setWordWrap(true);
    intro->setFont(MakeFont(16, 400));

    auto* drivesLabel = new QLabel("A drive of this computer:");
    drivesLabel->setFont(MakeFont(16, 700));
    m_drives->setObjectName("diskDrives");
    m_drives->setColumnCount(3);
    m_drives->setHeaderLabels({"Drive", "Size", "Model"});
    m_drives->setRootIsDecorated(true);
    m_drives->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_drives->setFont(MakeFont(15, 400));
    connect(m_drives, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const QString device = item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
        if (!device.isEmpty()) {
            m_imagePath->clear();
            ChooseSource(device);
        }
    });

    auto* imageLabel = new QLabel("Or a disk image file (raw or dd, split .001, .E01, VHD, VMDK):");
    imageLabel->setFont(MakeFont(16, 700));
    m_imagePath->setObjectName("diskImagePath");
    m_imagePath->setFont(MakeFont(15, 400));
    m_imagePath->setPlaceholderText("No image file chosen");
    connect(m_imagePath, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_drives->setCurrentItem(nullptr);
        ChooseSource(text.trimmed());
    });
    auto* browse = MakeButton("Choose Image File...", "diskImageButton");
    connect(browse, &QPushButton::clicked, this, &DiskRecoveryPage::ChooseImageFile);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(m_imagePath, 1);
    imageRow->addWidget(browse);

    m_note->setObjectName("diskNote");
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setStyleSheet(kNoteStyle);
    m_note->setFont(MakeFont(15, 400));
    m_note->hide();

    m_find->setEnabled(false);
    m_find->setDefault(true);
    connect(m_find, &QPushButton::clicked, this, &DiskRecoveryPage::StartSearch);
    auto* dbxRoad = MakeButton("Find Outlook Express folder files (DBX) on a drive instead...",
                               "diskDbxRoadButton");
    dbxRoad->setFlat(true);
    dbxRoad->setStyleSheet("QPushButton { color: rgb(10, 93, 159); text-decoration: underline; }");
    dbxRoad->setCursor(Qt::PointingHandCursor);
    // The host deletes this page: nothing of it may be touched afterwards.
    connect(dbxRoad, &QPushButton::clicked, this, [this] { m_shell.ShowPage(PageId::Drives); });
    m_workButton->hide();
    connect(m_workButton, &QPushButton::clicked, this, &DiskRecoveryPage::ChooseWorkFolder);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dbxRoad);
    buttons->addStretch(1);
    buttons->addWidget(m_workButton);
    buttons->addWidget(m_find);

    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addWidget(drivesLabel);
    layout->addWidget(m_drives, 1);
    layout->addWidget(imageLabel);
    layout->addLayout(imageRow);
    layout->addWidget(m_note);
    layout->addLayout(buttons);
    return step;
}

QWidget* DiskRecoveryPage::BuildRunStep() {
    auto* step = new QWidget;
    step->setObjectName("diskRunStep");
    auto* title = new QLabel(kTitle);
    title->setFont(MakeFont(28, 400));
    title->setStyleSheet("color: rgb(3, 31, 105);");
    m_runSource->setObjectName("diskRunSource");
    m_runSource->setFont(MakeFont(16, 700));
    m_runSource->setWordWrap(true);
    m_runPhase->setObjectName("diskRunPhase");
    m_runPhase->setFont(MakeFont(16, 400));
    m_bar->setObjectName("diskProgress");
    m_bar->setRange(0, 100);
    m_bar->setMinimumHeight(24);
    m_runDetail->setObjectName("diskRunDetail");
    m_runDetail->setFont(MakeFont(16, 400));
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_job != nullptr) {
            m_job->Stop();
            m_runPhase->setText("Stopping; what was found so far will be shown...");
        }
    });
    auto* stopRow = new QHBoxLayout;
    stopRow->addStretch(1);
    stopRow->addWidget(m_stop);

    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addSpacing(20);
    layout->addWidget(m_runSource);
    layout->addWidget(m_runPhase);
    layout->addWidget(m_bar);
    layout->addWidget(m_runDetail);
    layout->addLayout(stopRow);
    layout->addStretch(1);
    return step;
}

void DiskRecoveryPage::Start() {
    if (m_inventory != nullptr) {
        return;
    }
    auto* waiting = new QTreeWidgetItem(m_drives, {"Looking for drives..."});
    waiting->setDisabled(true);
    m_inventory = std::make_unique<InventoryJob>(m_inputs.inventory);
    connect(m_inventory.get(), &InventoryJob::finished, this, &DiskRecoveryPage::OnDrivesListed);
    m_inventory->Start();
}

void DiskRecoveryPage::OnDrivesListed() {
    const std::vector<DriveTreeRow> rows = m_inventory->TakeRows();
    m_drives->clear();
    QTreeWidgetItem* group = nullptr;
    for (const DriveTreeRow& row : rows) {
        const QStringList texts = {QString::fromStdString(row.text),
                                   QString::fromStdString(row.size),
                                   QString::fromStdString(row.model)};
        QTreeWidgetItem* item = row.level == 0 || group == nullptr
                                    ? new QTreeWidgetItem(m_drives, texts)
                                    : new QTreeWidgetItem(group, texts);
        if (row.level == 0) {
            group = item;
        }
        if (row.entry.has_value()) {
            item->setData(0, Qt::UserRole, QString::fromStdString(row.entry->name));
            item->setToolTip(0, QString::fromStdString(row.entry->name));
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        }
        item->setExpanded(row.expanded || row.level == 0);
    }
    if (rows.empty()) {
        auto* none =
            new QTreeWidgetItem(m_drives, {"No drive could be listed; choose an image file."});
        none->setDisabled(true);
    }
    m_drives->resizeColumnToContents(1);
    m_inventory.reset();
}

void DiskRecoveryPage::ChooseImageFile() {
    const QStringList files = CFileDialogs::OpenFiles(this, "Choose a disk image", kImageFilter);
    if (!files.isEmpty()) {
        m_drives->setCurrentItem(nullptr);
        m_imagePath->setText(QDir::toNativeSeparators(files.front()));
        ChooseSource(files.front());
    }
}

void DiskRecoveryPage::ChooseWorkFolder() {
    const QString folder = CFileDialogs::BrowseForFolder(
        this, "Choose a folder on another disk for the copies of what is found");
    if (!folder.isEmpty()) {
        m_workParent = folder;
        m_workButton->hide();
        StartSearch();
    }
}

void DiskRecoveryPage::ChooseSource(const QString& source) {
    m_source = source;
    m_find->setEnabled(!m_source.isEmpty() && DiskSupportAvailable() && m_job == nullptr);
}

QString DiskRecoveryPage::Note() const {
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

QString DiskRecoveryPage::ProgressText() const {
    return m_runPhase->text() + "\n" + m_runDetail->text();
}

void DiskRecoveryPage::ShowChooseStep(const QString& note) {
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_steps->setCurrentWidget(m_chooseStep);
    m_shell.SetBackEnabled(true);
    m_shell.SetNextEnabled(false);
    m_shell.SetSaveEnabled(false);
}

void DiskRecoveryPage::StartSearch() {
    if (m_source.isEmpty() || m_job != nullptr) {
        return;
    }
    DropResults();
    const QString parent = m_workParent.isEmpty() ? QDir::tempPath() : m_workParent;
    // Not even the empty work folder is made on the drive being searched: the job then refuses
    // its parent before reading anything (or names why the source itself cannot be opened).
    const bool onSource =
        !FolderOnSourceProblem(m_source.toStdString(), parent.toStdString(), "").empty();
    if (!onSource) {
        // Private (0700) and removed with the results.
        m_work = std::make_unique<QTemporaryDir>(parent + "/mailvane-disk-XXXXXX");
        if (!m_work->isValid()) {
            const QString error = m_work->errorString();
            m_work.reset();
            ShowChooseStep(QStringLiteral("Nothing was read: no private work folder could be made"
                                          " in %1 (%2).")
                               .arg(QDir::toNativeSeparators(parent), error));
            return;
        }
    }
    m_job = std::make_unique<DiskRecoveryJob>(DiskJobRequest{
        m_source.toStdString(), onSource ? parent.toStdString() : m_work->path().toStdString()});
    connect(m_job.get(), &DiskRecoveryJob::progressChanged, this, [this] {
        if (m_job != nullptr) {
            if (const std::optional<DiskJobProgress> progress = m_job->TakeProgress()) {
                ShowProgress(*progress);
            }
        }
    });
    connect(m_job.get(), &DiskRecoveryJob::finished, this, &DiskRecoveryPage::OnSearchFinished);
    m_runSource->setText(QDir::toNativeSeparators(m_source));
    m_runPhase->setText("Opening the drive or image...");
    m_runDetail->clear();
    m_bar->setValue(0);
    m_stop->setEnabled(true);
    m_find->setEnabled(false);
    m_steps->setCurrentWidget(m_runStep);
    m_shell.SetBackEnabled(true);  // Back stops the run
    m_shell.SetNextEnabled(false);
    m_shell.SetSaveEnabled(false);
    m_job->Start();
}

void DiskRecoveryPage::ShowProgress(const DiskJobProgress& progress) {
    m_runPhase->setText(m_job != nullptr && m_job->StopRequested()
                            ? QStringLiteral("Stopping; what was found so far will be shown...")
                            : PhaseText(progress));
    if (progress.copying) {
        m_bar->setValue(progress.copyPercent);
        m_runDetail->clear();
        return;
    }
    const DiskProgress& disk = progress.disk;
    m_bar->setValue(disk.percent);
    if (disk.bytesTotal == 0) {
        m_runDetail->clear();
        return;
    }
    m_runDetail->setText(QStringLiteral("%1 of %2  -  %3 MB/s  -  %4")
                             .arg(SizeText(disk.bytesDone), SizeText(disk.bytesTotal))
                             .arg(disk.bytesPerSecond / 1e6, 0, 'f', 1)
                             .arg(TimeLeftText(disk.secondsLeft)));
}

void DiskRecoveryPage::OnSearchFinished() {
    const std::unique_ptr<DiskRecoveryJob> job = std::move(m_job);
    const QString source = QDir::toNativeSeparators(m_source);
    const DiskWorkFolderResult& laid = job->Laid();
    if (laid.root.empty()) {
        m_work.reset();
        m_find->setEnabled(!m_source.isEmpty() && DiskSupportAvailable());
        ShowChooseStep(QStringLiteral("%1 could not be searched: %2.%3")
                           .arg(source, QString::fromStdString(job->Error()),
                                job->WorkFolderRefused()
                                    ? QStringLiteral(" Choose a folder on another disk for the"
                                                     " copies the list reads.")
                                    : QString()));
        m_workButton->setVisible(job->WorkFolderRefused());
        return;
    }
    const bool stopped = job->ReadingStopped() || laid.stopped;
    QString summary =
        QStringLiteral("%1\n%2, %3 (%4 deleted)\n%5")
            .arg(QFileInfo(m_source).fileName(),
                 Plural(job->FoundFiles(), "Thunderbird file named", "Thunderbird files named"),
                 Plural(laid.mailboxes, "mailbox", "mailboxes"))
            .arg(laid.deletedMailboxes)
            .arg(Plural(laid.carvedMessages, "carved message", "carved messages"));
    QStringList notes;
    if (stopped) {
        notes << "The search was stopped: only what was found before that is shown.";
    }
    if (laid.mailboxes == 0 && laid.carvedMessages == 0) {
        notes << QStringLiteral("No Thunderbird mail was found on %1.").arg(source);
    }
    if (laid.unreadableMailboxes > 0) {
        notes << QStringLiteral(
                     "%1 named but no longer readable by name (the file system has "
                     "forgotten or reused where it lay); their messages, if still on "
                     "the disk, are under Carved.")
                     .arg(Plural(laid.unreadableMailboxes, "deleted mailbox file is",
                                 "deleted mailbox files are"));
    }
    if (laid.failed > 0) {
        notes << QStringLiteral("%1 could not be copied whole for the list.")
                     .arg(Plural(laid.failed, "item", "items"));
    }
    if (job->UnreadableBytes() > 0) {
        notes << QStringLiteral("%1 of the disk could not be read and were taken as zeros.")
                     .arg(SizeText(job->UnreadableBytes()));
    }
    m_findings = QString::fromStdString(laid.root);
    ShowResults(summary, notes.join(' '));
}

void DiskRecoveryPage::ShowResults(const QString& summary, const QString& note) {
    SourceTabFactories tabs;
    tabs.profilesTitle = QStringLiteral("Found on the disk");
    tabs.findTitle.clear();
    const std::string folder = m_findings.toStdString();
    tabs.profiles = [summary, note, folder, source = m_source](QWidget* parent,
                                                               SourcePanes& panes) {
        auto* label = new QLabel(summary, parent);
        label->setToolTip(QDir::toNativeSeparators(source));
        label->setObjectName("diskFindingsSummary");
        label->setFont(MakeFont(15, 400));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(4);
        panes.ShowProfileFolder(folder);
        panes.SetSourceNote(note);
        return label;
    };
    m_results = new RecoveryPage(m_shell, nullptr, std::move(tabs));
    // A save of the findings must not write onto the drive they come from.
    m_shell.SetSaveDestinationCheck(
        [source = m_source.toStdString()](const std::string& destination) {
            return FolderOnSourceProblem(source, destination, "the destination");
        });
    m_steps->addWidget(m_results);
    m_steps->setCurrentWidget(m_results);
}

void DiskRecoveryPage::DropResults() {
    if (!m_results.isNull()) {
        m_shell.SetSaveDestinationCheck({});
        m_steps->removeWidget(m_results);
        delete m_results.data();
    }
    m_findings.clear();
    m_work.reset();
}

bool DiskRecoveryPage::GoBack() {
    if (m_job != nullptr) {
        m_job->Stop();
        return true;
    }
    if (m_results.isNull()) {
        return false;
    }
    if (!CMessageBox::Question(this,
                               "Do you want to go back to choosing a drive or disk image?"
                               "\n\nThe mail found is let go; nothing saved is touched.")) {
        return true;
    }
    DropResults();
    m_find->setEnabled(!m_source.isEmpty() && DiskSupportAvailable());
    ShowChooseStep({});
    return true;
}

void DiskRecoveryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_results.isNull()) {
        m_shell.SetBackEnabled(true);
        m_shell.SetNextEnabled(false);
        m_shell.SetSaveEnabled(false);
    }
}

void DiskRecoveryPage::closeEvent(QCloseEvent* event) {
    // The next page may come at once: the run stops and is joined now.
    m_job.reset();  // stops everything and joins
    m_inventory.reset();
    QWidget::closeEvent(event);
}

void DiskRecoveryPage::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}
