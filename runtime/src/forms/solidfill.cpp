// A solid fill straight into the image a painter paints on, where that gives the painter's pixels.
#include "solidfill.h"

#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace forms::detail {
namespace {

// Sets n pixels from d on. `rep stos` writes whole cache lines without reading them first: a
// 3800x2100 fill takes 0.3 ms where Qt's vector loop takes 0.7 (both in the program's memory,
// one after the other).
void fillPixels(quint32* d, std::size_t n, quint32 pixel) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(pixel) : "memory");
#else
    std::fill_n(d, n, pixel);
#endif
}

bool whole(qreal v) { return v == std::floor(v); }

}  // namespace

bool fillInPlace(QPainter& p, const QRegion& region, const QColor& colour) {
    // A painter handed to render() may clip or blend.
    if (p.hasClipping() || p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto& image = *static_cast<QImage*>(device);
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform& t = p.deviceTransform();
    const qreal scale = t.m11();
    if (t.type() > QTransform::TxScale || t.m22() != scale || scale < 1 || !whole(scale) || !whole(t.dx()) ||
        !whole(t.dy()))
        return false;
    const int s = int(scale);
    const QPoint offset(int(t.dx()), int(t.dy()));
    const quint32 pixel = colour.rgba64().toArgb32();
    const qsizetype stride = image.bytesPerLine();
    uchar* const bits = image.bits();
    for (const QRect& r : region) {
        const QRect d = QRect(r.topLeft() * s + offset, r.size() * s) & image.rect();
        if (d.isEmpty()) continue;
        // Rows as wide as the image lie end to end: one run for all of them.
        if (d.width() == image.width() && stride == qsizetype(d.width()) * 4) {
            fillPixels(reinterpret_cast<quint32*>(bits + d.top() * stride), std::size_t(d.width()) * d.height(), pixel);
            continue;
        }
        for (int y = d.top(); y <= d.bottom(); ++y)
            fillPixels(reinterpret_cast<quint32*>(bits + y * stride) + d.left(), std::size_t(d.width()), pixel);
    }
    return true;
}

}  // namespace forms::detail
