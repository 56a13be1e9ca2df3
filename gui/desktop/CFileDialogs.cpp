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

// The next queued answer of a test, or an empty one (the user cancelled) when none is left.
template <typename Answer>
Answer NextAnswer(Seam& seam, std::deque<Answer>& answers, const QString& title) {
    seam.titles << title;
    if (answers.empty()) {
        return {};
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

QString CFileDialogs::BrowseForFolder(QWidget* parent, const QString& title,
                                      const QString& startFolder) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        return NextAnswer(seam, seam.folders, title);
    }
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList CFileDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& startFolder) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        return NextAnswer(seam, seam.files, title);
    }
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
}

QString CFileDialogs::SaveFile(QWidget* parent, const QString& title,
                               const QString& suggestedPath) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        return NextAnswer(seam, seam.folders, title);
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
