// burstpane's card written directly against Qt, with no forms runtime: a black sizable window of
// the same size with the same button, which does nothing. What Qt itself costs to resize and keep
// such a window, for bench/burstpane/onx.sh to set the runtime's figures against.
#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget card;
    card.setWindowTitle("Form1");
    QPalette pal = card.palette();
    pal.setColor(QPalette::Window, Qt::black);
    card.setPalette(pal);
    card.setAutoFillBackground(true);
    card.resize(518, 406);
    QPushButton start(QString::fromUtf8("开始"), &card);
    start.setGeometry(8, 8, 73, 25);
    card.show();
    return QApplication::exec();
}
