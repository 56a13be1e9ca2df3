// Renders the main window, the About box, the recovery page with a corpus mailbox listed and a
// message previewed, and each custom control in its states to PNG files on
// the offscreen platform: mailvane_screenshots [FOLDER] (default docs/screenshots).

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include <cstdio>

#include "app/CAboutDlg.h"
#include "app/CListCtrlView.h"
#include "app/CMainFrame.h"
#include "app/CMessageBox.h"
#include "app/CRepairFile.h"
#include "app/CShellOpen.h"
#include "app/CUIRenderer.h"
#include "app/CVantorView.h"
#include "app/RegisterPages.h"
#include "controls/CTxButton.h"
#include "controls/CTxCtrlCheckBox.h"
#include "controls/CTxGradiantButton.h"
#include "controls/CTxStaticWnd.h"
#include "controls/CXHyperLink.h"
#include "controls/ControlFonts.h"
#include "controls/Pictures.h"
#include "core/CTreeFldrView.h"
#include "core/SharedSettings.h"
#include "core/WindowMessages.h"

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

// The recovery page in the main window with a real mailbox of the corpus listed, and then with
// a message that has attachments previewed.
void RecoveryPage() {
    const std::string mailbox = MAILVANE_CORPUS_DIR "/mbox/mimekit-content-length";
    if (!QFileInfo::exists(QString::fromStdString(mailbox))) {
        std::printf("corpus not found, recovery page skipped\n");
        return;
    }
    RegisterPages();
    CMainFrame frame;
    frame.show();
    frame.View()->OnInitialUpdate();
    SharedSettings::GetPageHost()->ShowPage(3, 5);
    QApplication::processEvents();
    auto* page = SharedSettings::GetPageHost()->PageAs<CRepairFile>();
    if (page == nullptr) {
        std::fprintf(stderr, "the recovery page is not registered\n");
        ++g_failures;
        return;
    }
    const std::vector<std::string> files = {mailbox};
    page->Tree()->Send(WM_APP_LOAD_TREE, reinterpret_cast<uintptr_t>(&files), 1);
    SharedSettings::SetCurrentSourcePath(mailbox);
    page->RunMailbox(RunMode::kDisplay);
    QApplication::processEvents();
    Save(frame, "recovery-page-list");
    const CMessageListModel* model = page->List()->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->Row(row).hasAttachments) {
            page->List()->selectRow(row);
            page->List()->ShowMessage(row);
            break;
        }
    }
    QApplication::processEvents();
    Save(frame, "recovery-page-preview");
    SharedSettings::SetCurrentSourcePath({});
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
    RecoveryPage();
    GradientButtons();
    PictureButtons();
    CheckBoxes();
    StaticTexts();
    HyperLinks();
    return g_failures == 0 ? 0 : 1;
}
