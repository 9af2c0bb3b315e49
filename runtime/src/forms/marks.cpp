// The form's marks layer: what PSet and Circle drew since the window system last repainted it.
#include "marks.h"

#include <QCoreApplication>
#include <QPen>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sys/mman.h>
#include <utility>

#include "layoutvalues.h"
#include "../values/units.h"

namespace forms::detail {
namespace {

// A transparent layer is all zero bits, and so are pages fresh from the kernel: a layer mapped
// anew costs nothing until drawn on, whatever the window's size, and holds only the pages its
// marks touched. A tick's cost stays its burst's at any size (bench/burstpane/onx.sh, a burst
// tick at 518x406 and at 3800x2100); the heap would hand out a used block, to be cleared whole.
struct Mapping {
    void* bits;
    size_t bytes;
};

QImage mappedLayer(QSize pixels) {
    const qsizetype stride = qsizetype(pixels.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(std::max(pixels.height(), 0));
    if (bytes == 0) return {};
    void* bits = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bits == MAP_FAILED) return {};
    auto* mapping = new Mapping{bits, bytes};
    return QImage(
        static_cast<uchar*>(bits), pixels.width(), pixels.height(), stride, QImage::Format_ARGB32_Premultiplied,
        [](void* m) {
            ::munmap(static_cast<Mapping*>(m)->bits, static_cast<Mapping*>(m)->bytes);
            delete static_cast<Mapping*>(m);
        },
        mapping);
}

}  // namespace

void MarksLayer::clear() {
    painter_.reset();
    image_ = QImage();
    failed_ = false;  // a new size may fit
}

void MarksLayer::make(const QWidget& form) {
    const qreal dpr = form.devicePixelRatioF();
    // Nothing drawn beyond the screen can be seen: a window made larger keeps a layer no larger.
    QSize area = form.size();
    if (const QScreen* s = form.screen()) area = area.boundedTo(s->size());
    image_ = mappedLayer(area * dpr);
    if (image_.isNull()) {
        // Drawing is skipped until the next resize; the rest of the form goes on as before.
        if (!failed_ && !warned_)
            qWarning("%s: no memory for a drawing layer of %d x %d pixels; drawing is skipped",
                     qPrintable(QCoreApplication::applicationName()), area.width(), area.height());
        failed_ = warned_ = true;
        return;
    }
    image_.setDevicePixelRatio(dpr);
}

void MarksLayer::draw(const DrawCall& call, const QWidget& form) {
    if (!painter_) {
        if (failed_) return;
        if (image_.isNull() || !qFuzzyCompare(image_.devicePixelRatio(), form.devicePixelRatioF())) make(form);
        if (image_.isNull()) return;
        painter_.emplace(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    painter_->setPen(QPen(toQColor(call.colour), 1.0));
    // Pixel centres: a mark at twip x lies in pixel floor(x / 15).
    const QPoint pixel(int(std::floor(twipsToPixelsF(call.x))), int(std::floor(twipsToPixelsF(call.y))));
    const QPointF centre = QPointF(pixel) + QPointF(0.5, 0.5);
    const double r = twipsToPixelsF(call.radius);
    // An aliased point is filled in the pixel whose corner is nearest to it, so a point goes in by
    // that corner; circles stay centred on the pixel's middle, which keeps them symmetric about it.
    if (call.shape == DrawCall::Point || r < 0.5)
        painter_->drawPoint(pixel);
    else
        painter_->drawEllipse(centre, r, r);
    const int reach = int(std::ceil(r)) + 2;
    dirty_ |= QRect(centre.toPoint(), QSize()).adjusted(-reach, -reach, reach, reach);
}

QRect MarksLayer::finish() {
    painter_.reset();
    return std::exchange(dirty_, {});
}

void MarksLayer::wipe(const QRegion& region) {
    QPainter p(&image_);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QRect& r : region) p.fillRect(r, Qt::transparent);
}

}  // namespace forms::detail
