#include "gui/app/MailvaneApp.h"

int main(int argc, char* argv[]) {
    MailvaneApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    return MailvaneApp::exec();
}
