// Renders the main window, the About box and each custom control in its states to PNG files on
// the offscreen platform: mailvane_screenshots [FOLDER] (default docs/screenshots).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CMessageBox.h"
#include "app/CShellOpen.h"
#include "app/CVantorView.h"
#include "controls/CTxButton.h"
#include "controls/CTxCtrlCheckBox.h"
#include "controls/CTxGradiantButton.h"
#include "controls/CTxStaticWnd.h"
#include "controls/CXHyperLink.h"
#include "controls/ControlFonts.h"
#include "controls/Pictures.h"
#include "core/WindowMessages.h"
#include "discovery/CFindDlg.h"
#include "discovery/CFindView.h"
#include "discovery/CProfileView.h"

namespace {

QString g_folder;
int g_failures = 0;

void Save(QWidget& widget, const QString& name) {
    const QString path = QDir(g_folder).filePath(name + ".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void Hover(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

// A white sheet with a caption over each sample.
class CSheet : public QWidget {
public:
    CSheet(int width, int height, QColor background = Qt::white) {
        resize(width, height);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
    }
    void Caption(int x, int y, const QString& text, QColor colour = QColor(60, 60, 60)) {
        auto* label = new QLabel(text, this);
        label->setFont(MakeFont(13, 400));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
        label->move(x, y);
    }
};

void GradientButtons() {
    CSheet sheet(600, 90);
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        sheet.Caption(20 + 145 * i, 10, states[i]);
        auto* button = new CTxGradiantButton(&sheet, 1000 + i);
        button->Create("Next >>", QRect(20 + 145 * i, 34, 120, 40), &sheet, 1000 + i);
        if (i == 1) {
            Hover(button);
        } else if (i == 2) {
            button->setDown(true);
        } else if (i == 3) {
            button->Enable(false);
        }
    }
    Save(sheet, "control-gradient-button");
}

void PictureButtons() {
    CSheet sheet(420, 4 * 100 + 10);
    const QImage banner = LoadPicture(150);
    auto* background = new QLabel(&sheet);
    QImage strip(420, 410, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    {
        QPainter painter(&strip);
        for (int row = 0; row < 4; ++row) {
            painter.drawImage(QRect(0, 5 + 100 * row, 420, 100), banner, QRect(0, 0, 420, 100));
        }
    }
    background->setPixmap(QPixmap::fromImage(strip));
    background->setGeometry(0, 0, 420, 410);
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled"};
    const int pictures[] = {173, 174, 180, 141};
    for (int row = 0; row < 4; ++row) {
        sheet.Caption(320, 45 + 100 * row, states[row], Qt::white);
        for (int i = 0; i < 4; ++i) {
            auto* button = new CTxButton(&sheet);
            button->CreateImage(10 + 75 * i, 5 + 100 * row + 15, &sheet, pictures[i], 1 + i);
            if (row == 1) {
                Hover(button);
            } else if (row == 2) {
                button->setDown(true);
            } else if (row == 3) {
                button->Enable(false);
            }
        }
    }
    Save(sheet, "control-picture-buttons");
}

void CheckBoxes() {
    CSheet sheet(440, 80);
    auto* off = new CTxCtrlCheckBox(&sheet, 1);
    off->setGeometry(20, 10, 400, 28);
    off->SetText("Recover Deleted and Lost DBX File");
    off->SetTextFont(22, "Segoe UI", 700, QColor(3, 31, 105));
    auto* on = new CTxCtrlCheckBox(&sheet, 2);
    on->setGeometry(20, 44, 400, 28);
    on->SetText("Recover Deleted and Lost DBX File");
    on->SetTextFont(22, "Segoe UI", 700, QColor(3, 31, 105));
    on->SetCheck(true);
    Save(sheet, "control-check-box");
}

void StaticTexts() {
    CSheet sheet(360, 130);
    auto* title = new CTxStaticWnd(&sheet);
    title->setGeometry(10, 8, 340, 44);
    title->SetText("Brivane Mailvane");
    title->SetTextFont(35, "Segoe UI", 400, QColor(3, 31, 105));
    auto* wrapped = new CTxStaticWnd(&sheet);
    wrapped->setGeometry(10, 56, 340, 64);
    wrapped->SetText(
        "A long text breaks at word boundaries and is clipped at the bottom of the control, "
        "so this last line is never seen.");
    wrapped->SetTextFont(18, "Segoe UI", 400, Qt::black);
    Save(sheet, "control-static-text");
}

void HyperLinks() {
    CSheet sheet(360, 110);
    const char* states[] = {"Link", "Hover", "Visited"};
    for (int i = 0; i < 3; ++i) {
        sheet.Caption(10, 12 + 32 * i, states[i]);
        auto* link = new CXHyperLink(&sheet, 1060);
        link->move(80, 8 + 32 * i);
        link->SetColours(QColor(0, 0, 238), QColor(85, 26, 139), QColor(255, 0, 0), Qt::white);
        link->SetURL(CAboutDlg::kProductAddress);
        if (i == 1) {
            Hover(link);
        } else if (i == 2) {
            link->SetVisited(true);
        }
    }
    Save(sheet, "control-hyperlink");
}

// The source tabs at their size in the recovery page's tab control (193 x 95).
void ProfileTab() {
    QTemporaryDir users;
    const auto write = [&users](const QString& relative, const QByteArray& bytes) {
        const QString path = users.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    write("ann/.thunderbird/profiles.ini",
          "[Profile0]\nName=default\nIsRelative=1\nPath=x1y2z3.default\n\n"
          "[Profile1]\nName=work\nIsRelative=1\nPath=k7m8n9.work\n");
    QDir().mkpath(users.filePath("bob"));
    CSheet sheet(193, 95);
    auto* page = new CProfileView(&sheet, {}, QFile::encodeName(users.path()).toStdString());
    page->setGeometry(0, 0, 193, 95);
    Save(sheet, "profile-tab");
}

void FindTab() {
    CSheet sheet(193, 95);
    auto* page = new CFindView(&sheet, {});
    page->setGeometry(0, 0, 193, 95);
    Save(sheet, "find-tab");
}

void FindDialog() {
    std::vector<std::string> chosen;
    CFindDlg dialog(&chosen, nullptr, CFindDlg::Places{{"/", "/mnt/windows"}, {}});
    dialog.findChild<QLineEdit*>("findFileName")->setText("Inbox");
    const FindHit hits[] = {
        {"Inbox", "2.41 MB", "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox"},
        {"Inbox.msf", "18.6 KB",
         "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox.msf"},
        {"Inbox", "611 KB",
         "/home/ann/.thunderbird/x1y2z3.default/ImapMail/imap.example.org/Inbox"},
        {"Inbox_old", "", "/home/ann/Backup/Inbox_old"},
    };
    for (const FindHit& hit : hits) {
        dialog.Send(WM_APP_FIND_ROW, reinterpret_cast<uintptr_t>(&hit), 0);
    }
    // The end of a run sets the group's caption from the rows.
    dialog.Send(WM_APP_WORK_DONE, 0, 0);
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>("findFileName")->deselect();
    dialog.OnResultClick(dialog.StateImageRect(0).center());
    dialog.OnResultClick(dialog.StateImageRect(2).center());
    QApplication::processEvents();
    Save(dialog, "find-dialog");
}

// A real run over "/" for a name nobody has, caught while it walks.
void FindDialogSearching() {
    std::vector<std::string> chosen;
    CFindDlg dialog(&chosen, nullptr, CFindDlg::Places{{"/"}, {}});
    dialog.findChild<QLineEdit*>("findFileName")->setText("Inbox-of-nobody");
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>("findFileName")->deselect();
    dialog.StartOrStopSearch();
    for (int i = 0; i < 40 && !dialog.SearchIdle(); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    Save(dialog, "find-dialog-searching");
    dialog.StartOrStopSearch();
    while (!dialog.SearchIdle()) {
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    CMessageBox::SetTestMode(true);
    CShellOpen::SetHandler([](const QUrl&) { return true; });
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(g_folder);

    {
        CMainFrame frame;
        frame.show();
        frame.View()->OnInitialUpdate();
        QApplication::processEvents();
        Save(frame, "main-window");
        CAboutDlg about(&frame);
        about.show();
        QApplication::processEvents();
        Save(about, "about-box");
    }
    GradientButtons();
    PictureButtons();
    CheckBoxes();
    StaticTexts();
    HyperLinks();
    ProfileTab();
    FindTab();
    FindDialog();
    FindDialogSearching();
    return g_failures == 0 ? 0 : 1;
}
