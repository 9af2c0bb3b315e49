// burstpane's card written directly against Qt, with no forms runtime: a black sizable window of
// the same size with the same button, which does nothing; with --labels also the four greeting
// labels in the same faces and colours. What Qt itself costs to resize and keep such a window,
// for bench/burstpane/onx.sh to set the runtime's figures against.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {

void label(QWidget* card, const char* text, QRect where, QStringList families, int pixels, bool bold, QColor fore,
           QColor back) {
    auto* l = new QLabel(QString::fromUtf8(text), card);
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixels);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fore);
    pal.setColor(QPalette::Window, back);
    l->setPalette(pal);
    l->setAutoFillBackground(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(where);
}

}  // namespace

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
    if (argc > 1 && !std::strcmp(argv[1], "--labels")) {
        const QStringList kai{"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"};
        label(&card, "乐", {688, 352, 96, 96}, {"Noto Sans CJK SC"}, 96, true, {255, 0, 255}, {0, 255, 0});
        label(&card, "快", {568, 104, 64, 64}, {"Noto Serif CJK SC"}, 64, true, {0, 255, 0}, {255, 255, 192});
        label(&card, "年", {384, 336, 65, 65}, kai, 64, false, {128, 128, 255}, {192, 255, 255});
        label(&card, "新", {160, 152, 96, 96}, kai, 96, true, {255, 255, 0}, {255, 128, 128});
    }
    card.show();
    return QApplication::exec();
}
