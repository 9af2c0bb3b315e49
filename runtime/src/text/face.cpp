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

// The engine's own limit for the glyphs it caches, in device pixels.
constexpr double kCachedGlyphLimit = 64;

std::size_t g_pictureBytes = 0;  // of every face's pictures

bool whole(double v) { return v == std::floor(v); }

// What a glyph drawn once holds before it has a picture: its entry, counted against the budget.
constexpr std::size_t kSeenBytes = 64;

}  // namespace

TextFace::TextFace(const QFont& font, const QRawFont& raw, bool runs) : raw_(raw), shaper_(Shaper::of(raw, runs)) {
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

TextFace::~TextFace() {
    for (const auto& [key, picture] : pictures_) g_pictureBytes -= bytesOf(picture);
}

std::size_t TextFace::pictureBytes() { return g_pictureBytes; }

std::size_t TextFace::bytesOf(const Picture& picture) {
    return picture.image.isNull() ? kSeenBytes : std::size_t(picture.image.sizeInBytes());
}

// Where the glyphs are drawn from outlines at every repaint: by the engine above the size it
// caches, and here from that size up where the face is emboldened.
bool TextFace::drawnAsOutline(const QPainter& p) const {
    const double size = raw_.pixelSize() * std::sqrt(std::abs(p.deviceTransform().determinant()));
    return emboldenBy_ > 0 ? size >= kCachedGlyphLimit : size > kCachedGlyphLimit;
}

// A large glyph drawn again is rasterised once per colour and its picture put down at whole
// pixels: filling and stroking a 96 px outline at every repaint cost burstpane's resize step
// about 1.3 ms (the program's CPU per step in bench/burstpane/onx.sh). Under any other transform,
// or where the painter blends otherwise, the outline is drawn as before.
void TextFace::draw(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
    const QTransform& t = p.deviceTransform();
    bool pictures = drawnAsOutline(p) && t.type() <= QTransform::TxTranslate && whole(t.dx()) && whole(t.dy()) &&
                    p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0;
    for (const QPointF& pen : pens) pictures = pictures && whole(pen.x()) && whole(pen.y());
    if (pictures)
        drawPictures(p, indexes, pens);
    else
        drawOutlines(p, indexes, pens);
}

// A picture lays down the same pixels as its outline (each pixel is blended once either way), so
// a glyph may be drawn either way from one repaint to the next. The first drawing is the
// outline's: a caption drawn once, as a clock's date is, keeps no picture and its first frame
// costs what it did. Past the budget, the outline again.
void TextFace::drawPictures(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
    const QColor colour = p.pen().color();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const quint64 key = quint64(colour.rgba()) << 32 | indexes[i];
        auto found = pictures_.find(key);
        if (found == pictures_.end()) {
            if (g_pictureBytes + kSeenBytes <= kPictureBudget) {
                g_pictureBytes += kSeenBytes;
                pictures_.emplace(key, Picture{});
            }
        } else if (found->second.image.isNull()) {
            Picture made = pictureOf(indexes[i], colour);
            if (!made.image.isNull() && g_pictureBytes + bytesOf(made) - kSeenBytes <= kPictureBudget) {
                g_pictureBytes += bytesOf(made) - kSeenBytes;
                found->second = std::move(made);
            }
        }
        if (found != pictures_.end() && !found->second.image.isNull())
            p.drawImage(pens[i].toPoint() + found->second.origin, found->second.image);
        else
            drawOutlines(p, {indexes[i]}, {pens[i]});
    }
}

TextFace::Picture TextFace::pictureOf(quint32 index, const QColor& colour) const {
    const QPainterPath path = emboldenBy_ > 0 ? pathFor(index) : raw_.pathForGlyph(index);
    if (path.isEmpty()) return {};
    // Room for half the stroke and the antialiased fringe.
    const double reach = emboldenBy_ / 2 + 1;
    const QRectF bounds = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    const QPoint topLeft(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
    const QPoint bottomRight(int(std::ceil(bounds.right())), int(std::ceil(bounds.bottom())));
    Picture picture{QImage(QRect(topLeft, bottomRight).size(), QImage::Format_ARGB32_Premultiplied), topLeft};
    picture.image.fill(Qt::transparent);
    QPainter q(&picture.image);
    q.setPen(colour);
    // Drawn as the outline itself would be, at the same phase: the pen at whole pixels.
    drawOutlines(q, {index}, {QPointF(-topLeft)});
    return picture;
}

void TextFace::drawOutlines(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
    const double size = raw_.pixelSize() * std::sqrt(std::abs(p.deviceTransform().determinant()));
    if (emboldenBy_ <= 0 || size < kCachedGlyphLimit) {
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
        // From the outline: a picture draws the same, and none is kept in black for this.
        drawOutlines(p, {index}, {QPointF(offset - box.topLeft())});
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
