// One installed face of a font at its size: its em line from the OS/2 table, synthetic bold by
// stroking outlines, and ink measured by rasterising.
#include "face.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include "shaper.h"

namespace forms::detail {
namespace {

// Fields of the OpenType OS/2 table, by their byte offsets (all big-endian).
namespace os2 {
constexpr int kWeightClass = 4;  // uint16: 400 regular, 700 bold
constexpr int kSelection = 62;   // uint16 flags
constexpr quint16 kSelectionBold = 0x20;
constexpr int kTypoAscender = 68;   // int16, font units above the baseline
constexpr int kTypoDescender = 70;  // int16, font units below it (negative)
}  // namespace os2

template <typename T>
T field(const QByteArray& table, int offset) {
    return qFromBigEndian<T>(reinterpret_cast<const uchar*>(table.constData()) + offset);
}

}  // namespace

TextFace::TextFace(const QFont& font, const QRawFont& raw) : raw_(raw), shaper_(Shaper::of(raw)) {
    // A face with no bold of its own is emboldened: the font engine does so for the glyphs
    // it caches (outlines grown by em / 24), and here the same is done for the large ones it
    // would draw from outlines.
    const QByteArray table = raw.fontTable("OS/2");
    if (font.weight() >= QFont::Bold && table.size() >= os2::kSelection + 2) {
        const bool ownBold = field<quint16>(table, os2::kWeightClass) >= 600 ||
                             (field<quint16>(table, os2::kSelection) & os2::kSelectionBold);
        if (!ownBold) {
            plain_ = font;
            plain_.setFamilies({raw.familyName()});
            plain_.setBold(false);
            emboldenBy_ = raw.pixelSize() / 24;
        }
    }
}

double TextFace::emAscent() const {
    const QByteArray table = raw_.fontTable("OS/2");
    if (table.size() >= os2::kTypoDescender + 2) {
        const int ascender = field<qint16>(table, os2::kTypoAscender);
        const int descender = field<qint16>(table, os2::kTypoDescender);
        if (ascender > 0 && descender <= 0) return double(ascender) / (ascender - descender);
    }
    const double a = raw_.ascent(), d = raw_.descent();
    return a + d > 0 ? a / (a + d) : 0.86;
}

void TextFace::draw(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
    // The engine's own limit for the glyphs it caches, in device pixels.
    constexpr double cachedGlyphLimit = 64;
    const double size = raw_.pixelSize() * std::sqrt(std::abs(p.deviceTransform().determinant()));
    if (emboldenBy_ <= 0 || size < cachedGlyphLimit) {
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(indexes);
        run.setPositions(pens);
        p.drawGlyphRun(QPointF(), run);
        return;
    }
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < indexes.size(); ++i) outline.addPath(pathFor(indexes[i]).translated(pens[i]));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = p.pen().color();
    p.setPen(QPen(colour, emboldenBy_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(outline);
    p.restore();
}

// An outline is read from the font once: some faces' glyph programs cost far more than
// filling the path does. Buys CPU per tick of a large bold caption (CPU time per 60 s in
// `./dev bench`).
const QPainterPath& TextFace::pathFor(quint32 index) const {
    auto found = paths_.find(index);
    if (found == paths_.end()) {
        // Read only when needed: the face unemboldened at this size is a font engine more.
        if (!outlines_.isValid()) outlines_ = QRawFont::fromFont(plain_);
        found = paths_.emplace(index, outlines_.pathForGlyph(index)).first;
    }
    return found->second;
}

// Measured from the glyph itself as the painter rasterises it, so that synthetic emboldening and
// antialiasing are counted.
QRect TextFace::inkOf(quint32 index, QPoint offset, int em) const {
    const int margin = em / 4 + 2;
    const QRect box =
        raw_.boundingRect(index).toAlignedRect().translated(offset).adjusted(-margin, -margin, margin, margin);
    if (box.isEmpty()) return {};
    QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        draw(p, {index}, {QPointF(offset - box.topLeft())});
    }
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!qAlpha(line[x])) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(box.topLeft());
}

}  // namespace forms::detail
