// A bare Qt window and nothing else: what Qt itself needs to show one, against which the fault
// tests set the limits the programs must start under.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    window.show();
    return app.exec();
}
