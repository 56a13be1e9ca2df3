#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Brivane Mailvane (Version 1.0)");
    window.setFixedSize(1000, 700);
    window.show();
    return QApplication::exec();
}
