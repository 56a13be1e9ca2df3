// Opening a mailbox on the recovery page, headless: the progress dialog's worker splits the
// mailbox and fills the message list in batches while the GUI thread takes them in, exactly as
// on the page. Prints the rows listed and the seconds from the run's start until the list is
// filled and the dialog closed.
//
//   open_list MAILBOX [RUNS=1]

#include <QApplication>

#include <chrono>
#include <cstdio>

#include "gui/controls/ControlFonts.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/RecoveryPage.h"
#include "tests/gui/ShellStandIn.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_list MAILBOX [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    CMessageBox::SetTestMode(true);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    testing_support::CShellStandIn shell;
    RecoveryPage page(shell, nullptr);
    page.resize(1000, 600);
    page.show();
    QApplication::processEvents();
    const MailboxRef mailbox{argv[1], argv[1], MailboxKind::PickedFile};
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        page.OpenMailbox(mailbox);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%d rows listed in %.3f s\n", page.List()->model()->rowCount(), took.count());
    }
    return CMessageBox::Shown().empty() ? 0 : 1;
}
