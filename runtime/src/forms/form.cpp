// The form's window: its back colour and picture, the marks drawn on it, clicks on it.
#include "form.h"

#include <QExposeEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <string>

#include "images.h"
#include "layoutvalues.h"
#include "solidfill.h"
#include "../values/errors.h"
#include "../values/units.h"

namespace forms::detail {

FormWidget::FormWidget(Host& host, const FormProps& props) : host_(host) {
    setObjectName(QString::fromUtf8(props.name));
    setWindowTitle(QString::fromUtf8(props.caption));
    Qt::WindowFlags flags = Qt::Window;
    if (props.borderStyle == 0) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    const QSize client(twipsToPixels(props.width), twipsToPixels(props.height));
    if (props.borderStyle == 0 || props.borderStyle == 1 || props.borderStyle == 3)
        setFixedSize(client);
    else
        resize(client);
    if (props.backColor) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, toQColor(*props.backColor));
        setPalette(pal);
    }
    setAutoFillBackground(true);
    takeBackground();
    if (props.picture) {
        picture_ = QPixmap::fromImage(readImage(readResource(props.picture)));
        if (picture_.isNull()) throw RuntimeError{std::string("the picture ") + props.picture + " cannot be loaded"};
    }
    if (props.icon) {
        QIcon icon;
        for (const QImage& img : readIconImages(readResource(props.icon))) icon.addPixmap(QPixmap::fromImage(img));
        if (icon.isNull()) throw RuntimeError{std::string("the icon ") + props.icon + " cannot be loaded"};
        setWindowIcon(icon);
    }
}

int FormWidget::plainRight(const QRect& r) const {
    if (picture_.isNull()) return width();
    // Shares the pixmap's pixels under the raster backend: nothing is copied.
    const QImage image = picture_.toImage();
    const QRect rows = r.intersected(image.rect());
    if (rows.isEmpty()) return width();
    const QRgb plain = image.pixel(rows.topLeft());
    int right = width();
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        for (int x = rows.left(); x < std::min(right, image.width()); ++x)
            if (image.pixel(x, y) != plain) {
                right = x;
                break;
            }
    return std::max(right, r.right() + 1);
}

float FormWidget::outerWidthTwips() const { return float(pixelsToTwips(frameGeometry().width())); }
float FormWidget::outerHeightTwips() const { return float(pixelsToTwips(frameGeometry().height())); }

void FormWidget::draw(const DrawCall& call) {
    host_.drawn(call);
    marks_.draw(call, *this);
}

void FormWidget::flushMarks() { host_.repaint(this, marks_.finish()); }

// Qt fills a window's background before its paint event; where the colour is solid and opaque
// the form fills it in its paint event instead, in place (fillInPlace), the same pixels. That is
// the larger part of the program's share of a resize step at 3800x2100 (bench/burstpane/onx.sh,
// the program's CPU per step). Any other brush is Qt's to paint, as ever.
void FormWidget::takeBackground() {
    const QBrush& back = palette().brush(backgroundRole());
    setAttribute(Qt::WA_OpaquePaintEvent, back.style() == Qt::SolidPattern && back.isOpaque());
}

void FormWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) takeBackground();
    QWidget::changeEvent(e);
}

void FormWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // What Qt would have filled: the region less the opaque children, in the back colour.
        const QColor back = palette().color(backgroundRole());
        if (!fillInPlace(p, e->region(), back))
            for (const QRect& r : e->region()) p.fillRect(r, back);
    }
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
    if (!marks_.image().isNull()) p.drawImage(0, 0, marks_.image());
}

void FormWidget::resizeEvent(QResizeEvent* e) {
    marks_.clear();
    resized_ = true;
    QWidget::resizeEvent(e);
}

void FormWidget::showEvent(QShowEvent* e) {
    marks_.clear();  // shown again after being hidden or minimised: the window system repaints all
    if (QWindow* w = windowHandle()) w->installEventFilter(this);  // once: a filter is kept only once
    QWidget::showEvent(e);
}

bool FormWidget::eventFilter(QObject* watched, QEvent* e) {
    // Qt answers an exposure from its own copy of the window; marks are not kept that way, so
    // the part the window system uncovered loses them, as a repaint would. The exposure that
    // follows a resize is left alone: the resize has wiped every mark already.
    if (e->type() == QEvent::Expose && watched == windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent*>(e)->region();
        QT_WARNING_POP
        if (resized_) {
            resized_ = false;
        } else if (!exposed.isEmpty() && !marks_.image().isNull()) {
            flushMarks();
            marks_.wipe(exposed);
            update(exposed);
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FormWidget::mousePressEvent(QMouseEvent* e) { tracker_.press(e); }

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (tracker_.release(e, this) && onClick) host_.deliver(onClick);
}

}  // namespace forms::detail
