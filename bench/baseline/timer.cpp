// timer written directly against Qt, with no forms runtime: the twin the benchmarks compare the
// runtime-built program with. Same framed window, captions, boxes, button, fonts and timer.
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {

class Clock : public QWidget {
public:
    Clock() {
        setWindowTitle("设置时间和日期");
        setFixedSize(312, 213);

        // In the order the keyboard visits them; the captions take no focus.
        time_ = new QLineEdit(this);
        time_->setGeometry(168, 24, 129, 25);
        date_ = new QLineEdit(this);
        date_->setGeometry(168, 96, 129, 25);
        auto* exit = new QPushButton("退出", this);
        exit->setGeometry(208, 176, 89, 33);
        connect(exit, &QPushButton::clicked, this, &QWidget::close);
        for (auto [text, at] :
             {std::pair{"当前日期是", QRect(24, 96, 121, 25)}, {"当前时间是：", QRect(24, 32, 113, 25)}}) {
            auto* l = new QLabel(text, this);
            l->setGeometry(at);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }

        time_->setText(QTime::currentTime().toString("HH:mm:ss"));
        date_->setText(QDate::currentDate().toString("yyyy/M/d"));
        time_->setFocus();
        connect(&timer_, &QTimer::timeout, this, [this] {
            time_->setText(QTime::currentTime().toString("HH:mm:ss"));
            QApplication::beep();
        });
        timer_.start(1000);
    }

private:
    QTimer timer_;
    QLineEdit *time_, *date_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The runtime's default: the platform's face at 9 points (12 pixels at 96 dpi), a
    // simplified-Chinese face behind it for Han text.
    QFont base = QApplication::font();
    QStringList families = base.families();
    if (families.isEmpty()) families << base.family();
    families << "Noto Sans CJK SC"
             << "WenQuanYi Micro Hei";
    base.setFamilies(families);
    base.setPixelSize(12);
    QApplication::setFont(base);
    Clock clock;
    clock.show();
    return app.exec();
}
