#include "app/CVantorApp.h"

int main(int argc, char* argv[]) {
    CVantorApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    return CVantorApp::exec();
}
