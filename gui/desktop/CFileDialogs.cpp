#include "gui/desktop/CFileDialogs.h"

#include <QFileDialog>

#include <deque>

namespace {

struct Seam {
    bool testMode = false;
    std::deque<QString> folders;
    std::deque<QStringList> files;
    QStringList titles;
};

Seam& TheSeam() {
    static Seam seam;
    return seam;
}

}  // namespace

QString CFileDialogs::BrowseForFolder(QWidget* parent, const QString& title,
                                      const QString& startFolder) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        seam.titles << title;
        if (seam.folders.empty()) {
            return {};
        }
        QString answer = seam.folders.front();
        seam.folders.pop_front();
        return answer;
    }
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList CFileDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& startFolder) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        seam.titles << title;
        if (seam.files.empty()) {
            return {};
        }
        QStringList answer = seam.files.front();
        seam.files.pop_front();
        return answer;
    }
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
}

QString CFileDialogs::SaveFile(QWidget* parent, const QString& title,
                               const QString& suggestedPath) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        seam.titles << title;
        if (seam.folders.empty()) {
            return {};
        }
        QString answer = seam.folders.front();
        seam.folders.pop_front();
        return answer;
    }
    return QFileDialog::getSaveFileName(parent, title, suggestedPath);
}

void CFileDialogs::SetTestMode(bool on) {
    TheSeam().testMode = on;
}
void CFileDialogs::PushFolderAnswer(const QString& folder) {
    TheSeam().folders.push_back(folder);
}
void CFileDialogs::PushFilesAnswer(const QStringList& files) {
    TheSeam().files.push_back(files);
}
QStringList& CFileDialogs::AskedTitles() {
    return TheSeam().titles;
}
