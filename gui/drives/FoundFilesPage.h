#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "engine/drives/SaveFoundFiles.h"
#include "gui/drives/ChosenDrive.h"
#include "gui/drives/ScanJob.h"

class AppShell;
class GradientButton;
class CTxStaticWnd;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTableWidget;

// The found-files page: scans the drive chosen on the drive page at once, as a ScanJob on a
// worker, and lists every hit as "File#n" with its size. The page keeps its own copies of the
// hits as the scan reports them, and the ticks on them. Once the scan has ended the user ticks
// files; the sum of the ticked sizes is shown and Save is enabled while it is not 0. Stop asks
// and ends the scan; Back asks and returns to the drive page.
//
// Use: construct with the drive and the scan to run (the engine's, or a test's), Start (set-up,
// then the scan starts). Closing or destroying the page stops a running scan and joins its
// worker.
class FoundFilesPage : public QWidget {
    Q_OBJECT

public:
    FoundFilesPage(AppShell& shell, QWidget* parent, ChosenDrive drive,
                   ScanJob::Runner scan = ScanJob::EngineRunner());
    ~FoundFilesPage() override;

    void Start();

    // From the start of the scan until its end has arrived (ticking is refused meanwhile).
    [[nodiscard]] bool IsBusy() const { return m_scanning; }
    // The scan has ended and the page shows its finished look.
    [[nodiscard]] bool IsScanFinished() const { return m_finished; }

    [[nodiscard]] QTableWidget* FoundList() const { return m_list; }
    // The tick box of a row, in the list's viewport coordinates.
    [[nodiscard]] QRect StateImageRect(int row) const;
    // The hit behind a row, as the page keeps it; null past the last row.
    [[nodiscard]] const FoundFile* RecordAt(int row) const;
    // The ticked hits, numbered as listed.
    [[nodiscard]] std::vector<FoundFileToSave> TickedFiles() const;
    [[nodiscard]] const ChosenDrive& Drive() const { return m_drive; }
    // The sum of the ticked hits' lengths.
    [[nodiscard]] uint64_t TickedSize() const { return m_tickedSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetLook(bool done);
    void TakeHits();
    void TakeProgress();
    void OnScanDone();
    void AddRow(const FoundFile& hit);
    void OnListClick(const QPoint& position);
    void OnStop();
    void OnBack();
    void StopScan();

    AppShell& m_shell;
    const ChosenDrive m_drive;
    const ScanJob::Runner m_scan;
    // Row n shows m_hits[n].
    std::vector<FoundFile> m_hits;
    uint64_t m_tickedSize = 0;
    QTableWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    GradientButton* m_stop = nullptr;
    GradientButton* m_back = nullptr;
    QGroupBox* m_frame = nullptr;
    QGroupBox* m_buttonFrame = nullptr;
    CTxStaticWnd* m_driveCaption = nullptr;
    CTxStaticWnd* m_percentCaption = nullptr;
    CTxStaticWnd* m_countCaption = nullptr;
    CTxStaticWnd* m_sizeCaption = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_driveText = nullptr;
    QLabel* m_size = nullptr;

    bool m_scanning = false;
    bool m_finished = false;
    // The scan; kept once finished, until the page goes.
    std::unique_ptr<ScanJob> m_job;
};
