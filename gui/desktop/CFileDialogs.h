#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The folder browser and the open-file dialog of the program.
//
// Test seam: in test mode no dialog is shown; each call takes the next queued answer of its
// kind, or the cancel answer (empty) when none is queued. The titles asked for are recorded.
class CFileDialogs {
public:
    // The chosen folder, or empty when cancelled. Only folders of the file system are offered.
    [[nodiscard]] static QString BrowseForFolder(QWidget* parent, const QString& title,
                                                 const QString& startFolder = {});
    // The chosen files (several may be picked), or empty when cancelled.
    [[nodiscard]] static QStringList OpenFiles(QWidget* parent, const QString& title,
                                               const QString& filter,
                                               const QString& startFolder = {});

    // The path to save a file under, starting at suggestedPath, or empty when cancelled.
    // Test mode answers with the queued folder answers (PushFolderAnswer).
    [[nodiscard]] static QString SaveFile(QWidget* parent, const QString& title,
                                          const QString& suggestedPath);

    static void SetTestMode(bool on);
    static void PushFolderAnswer(const QString& folder);
    static void PushFilesAnswer(const QStringList& files);
    [[nodiscard]] static QStringList& AskedTitles();
};
