#include "gui/desktop/CMessageBox.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>

#include <deque>

namespace {

struct Seam {
    bool testMode = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<CMessageBox::Record> shown;
};

Seam& TheSeam() {
    static Seam seam;
    return seam;
}

// A short question makes a narrow box, whose title bar cuts its title ("Confirmation — Brivane
// Mailvane") in the middle: the box is made as wide as the whole title and the title bar's
// buttons. A message box ignores its minimum width; a spacer across its grid is what it keeps.
void KeepTitleWhole(QMessageBox& box) {
    const QString title =
        box.windowTitle() + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    const int width = QFontMetrics(QGuiApplication::font()).horizontalAdvance(title) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

}  // namespace

void CMessageBox::Information(QWidget* parent, const QString& text) {
    Show(parent, text, "Information", QMessageBox::Information, QMessageBox::Ok);
}

void CMessageBox::Error(QWidget* parent, const QString& text) {
    Show(parent, text, "Error", QMessageBox::Critical, QMessageBox::Ok);
}

bool CMessageBox::Question(QWidget* parent, const QString& text) {
    return Show(parent, text, "Confirmation", QMessageBox::Warning,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton CMessageBox::Show(QWidget* parent, const QString& text,
                                              const QString& caption, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons) {
    Seam& seam = TheSeam();
    if (seam.testMode) {
        seam.shown.push_back({text, caption, icon});
        if (!seam.answers.empty()) {
            const QMessageBox::StandardButton answer = seam.answers.front();
            seam.answers.pop_front();
            return answer;
        }
        return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    KeepTitleWhole(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CMessageBox::ShowPath(QWidget* parent, const QString& text, const QString& path) {
    const QString shown = QStringLiteral("%1\n\n%2").arg(text, path);
    Seam& seam = TheSeam();
    if (seam.testMode) {
        seam.shown.push_back({shown, "Mailvane", QMessageBox::Information});
        return;
    }
    QMessageBox box(QMessageBox::Information, "Mailvane", shown, QMessageBox::Close, parent);
    KeepTitleWhole(box);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* copy = box.addButton("&Copy", QMessageBox::ActionRole);
    box.setDefaultButton(copy);
    box.exec();
    if (box.clickedButton() == copy) {
        QGuiApplication::clipboard()->setText(path);
    }
}

void CMessageBox::SetTestMode(bool on) {
    TheSeam().testMode = on;
}

void CMessageBox::PushAnswer(QMessageBox::StandardButton answer) {
    TheSeam().answers.push_back(answer);
}

void CMessageBox::ResetTestSeam() {
    TheSeam().answers.clear();
    TheSeam().shown.clear();
}

std::vector<CMessageBox::Record>& CMessageBox::Shown() {
    return TheSeam().shown;
}
