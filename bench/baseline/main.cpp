// mouthclock written directly against Qt, with no forms runtime: the baseline the benchmarks
// compare the runtime-built program with. Same window, picture, labels, fonts and timer.
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Shows a frameless calendar card: a picture with five labels over it for year, month, day,
// weekday and time. The constructor builds the labels and fills in the date ones once, and from
// then on a one-second timer rewrites just the time label and beeps. main() marks the window to
// stay off the taskbar before showing it, then runs the event loop until a left click on bare
// picture closes the card.
QFont songFont(int pixels, bool bold) {
    QFont f;
    f.setFamilies({"Noto Serif CJK SC", "AR PL UMing CN", "WenQuanYi Zen Hei"});
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

class Calendar : public QWidget {
public:
    Calendar() : picture_(":/baseline/frame.bmp") {
        setWindowTitle("时钟台历");
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(297, 348);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setAutoFillBackground(true);

        // Created back to front: a later sibling lies in front.
        week_ = label({128, 224, 105, 25}, songFont(12, false), std::nullopt, "label4", false);
        time_ = label({56, 248, 48, 14}, songFont(14, true), QColor(128, 128, 255), "Label5", true);
        day_ = label({96, 128, 105, 97}, songFont(96, true), QColor(128, 128, 255), "Label3", false);
        month_ = label({176, 112, 41, 25}, songFont(14, true), QColor(255, 128, 128), "Label2", false);
        year_ = label({56, 112, 48, 14}, songFont(14, true), QColor(255, 128, 128), "Label1", true);

        const QDate today = QDate::currentDate();
        year_->setText(QString("今天是：%1 年").arg(today.year()));
        year_->adjustSize();
        month_->setText(QString("%1 月").arg(today.month()));
        day_->setText(QString::number(today.day()));
        // Qt numbers Monday 1 to Sunday 7, so the remainder keeps 1 to 6 and turns Sunday into 0.
        week_->setText(QString("星期%1").arg(today.dayOfWeek() % 7));

        connect(&timer_, &QTimer::timeout, this, [this] {
            time_->setText("现在的时间是：" + QTime::currentTime().toString("HH:mm:ss"));
            time_->adjustSize();
            QApplication::beep();
        });
        timer_.start(1000);
    }

    // Call before show(): winId() creates the native window if need be, so the state is in place
    // when the window manager first sees it mapped. Does nothing when Qt is not running on X11.
    void skipTaskbar() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) return;
        xcb_connection_t* c = x11->connection();
        auto atom = [c](const char* name) {
            // The reply is heap memory the caller must free; a failed request gives null, which
            // becomes XCB_ATOM_NONE.
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(r);
            return a;
        };
        const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            1, &skip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, picture_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Labels ignore mouse releases, so Qt passes them up to here; childAt() keeps a click on a
        // label from closing the window.
        if (e->button() == Qt::LeftButton && !childAt(e->position().toPoint())) close();
    }

private:
    // A label that sizes itself to its text keeps to one line; the others wrap in their box.
    QLabel* label(QRect at, const QFont& font, std::optional<QColor> colour, const char* text, bool fitText) {
        auto* l = new QLabel(text, this);
        l->setGeometry(at);
        l->setFont(font);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(!fitText);
        if (colour) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, *colour);
            l->setPalette(pal);
        }
        // Must follow setFont(), since the size is measured from the text in that font; it
        // replaces the size in the given box but keeps the top left corner.
        if (fitText) l->adjustSize();
        return l;
    }

    QPixmap picture_;
    QTimer timer_;
    // Owned by this widget as their Qt parent, so they need no delete.
    QLabel *year_, *month_, *day_, *time_, *week_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Calendar calendar;
    calendar.skipTaskbar();
    calendar.show();
    // Returns once the card is closed, as Qt quits by default with its last window.
    return app.exec();
}
