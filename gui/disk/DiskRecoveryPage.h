#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "engine/platform/CollectDrives.h"
#include "gui/recovery/RecoveryPage.h"

class AppShell;
class DiskRecoveryJob;
class InventoryJob;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTemporaryDir;
class QTreeWidget;
struct DiskJobProgress;

// What the disk page takes when it is made.
struct DiskPageInputs {
    // Where the drive list reads the machine's disks from.
    DriveInventorySource inventory;
    // Where the private work folders for the findings are made; the system's temporary folder
    // when empty.
    std::string workParent;
};

// "Find deleted mail on a drive or disk image" (object name "diskRecoveryPage"), in three
// steps on one page:
//   choose  a drive of the machine's drive list, or a disk image file (raw, split .001, .E01,
//           VHD, VMDK), then Find Mail; a link leads to the Outlook Express folder-file scan;
//   run     a DiskRecoveryJob reads it, with bytes done, speed and time left, and Stop;
//   results the recovery page's tree, list and preview over what was found (the profiles and
//           mailbox files, deleted ones marked, and Carved), laid out in a private work folder
//           that goes with the results.
// Errors (a device that cannot be opened, a file that is no disk image, a build that reads no
// disks) are shown on the choose step as they are. GUI thread.
class DiskRecoveryPage final : public QWidget {
    Q_OBJECT

public:
    DiskRecoveryPage(AppShell& shell, QWidget* parent, DiskPageInputs inputs = {});
    ~DiskRecoveryPage() override;

    // Starts the drive list.
    void Start();
    // Back from the results or the run leads to the choose step (stopping the run); true when
    // it did, false on the choose step (the shell goes back to the welcome page).
    bool GoBack();

    // The choice: a device path of the drive list, or an image file.
    void ChooseSource(const QString& source);
    [[nodiscard]] QString ChosenSource() const { return m_source; }
    // Find Mail.
    void StartSearch();
    // The note of the choose step: why the last search failed, or that this build reads no
    // disks; empty when hidden.
    [[nodiscard]] QString Note() const;
    [[nodiscard]] bool IsRunning() const { return m_job != nullptr; }
    // The results, once shown; else null.
    [[nodiscard]] RecoveryPage* Results() const { return m_results.data(); }
    [[nodiscard]] QTreeWidget* Drives() const { return m_drives; }
    [[nodiscard]] QPushButton* StopButton() const { return m_stop; }
    // Shown when the work folder for the copies lies on the drive being searched: picks another
    // and searches again.
    [[nodiscard]] QPushButton* WorkFolderButton() const { return m_workButton; }
    [[nodiscard]] QString ProgressText() const;
    // The folder the results' tree shows; empty before results.
    [[nodiscard]] QString FindingsFolder() const { return m_findings; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildChooseStep();
    QWidget* BuildRunStep();
    void ChooseImageFile();
    void ChooseWorkFolder();
    void OnDrivesListed();
    void ShowProgress(const DiskJobProgress& progress);
    void OnSearchFinished();
    void ShowResults(const QString& summary, const QString& note);
    void ShowChooseStep(const QString& note);
    void DropResults();

    AppShell& m_shell;
    const DiskPageInputs m_inputs;
    QStackedWidget* m_steps;
    QWidget* m_chooseStep;
    QWidget* m_runStep;
    QTreeWidget* m_drives;
    QLineEdit* m_imagePath;
    QLabel* m_note;
    QPushButton* m_find;
    QPushButton* m_workButton;
    QLabel* m_runSource;
    QLabel* m_runPhase;
    QProgressBar* m_bar;
    QLabel* m_runDetail;
    QPushButton* m_stop;
    QString m_source;
    QString m_findings;
    // Where the work folders are made; the system's temporary folder when empty.
    QString m_workParent;
    std::unique_ptr<InventoryJob> m_inventory;
    std::unique_ptr<DiskRecoveryJob> m_job;
    std::unique_ptr<QTemporaryDir> m_work;
    QPointer<RecoveryPage> m_results;
};
