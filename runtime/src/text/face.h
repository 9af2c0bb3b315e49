// One installed face of a font at its size: its em line, synthetic bold, drawing and ink.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include <cstddef>
#include <memory>
#include <unordered_map>

class QPainter;

namespace forms::detail {

class Shaper;

/// One installed face of a font at its size: how it is drawn, and its shaper.
class TextFace {
public:
    /// Runs: a fallback face, which shapes runs of characters (Shaper).
    TextFace(const QFont& font, const QRawFont& raw, bool runs = false);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    const QRawFont& raw() const { return raw_; }
    const Shaper& shaper() const { return *shaper_; }

    /// How far the baseline lies below the top of a one-em line, as a fraction of the em.
    /// The typographic ascender and descender of the OS/2 table span the em of CJK faces
    /// (0.88 + 0.12 in Noto CJK), where the hhea line is far taller.
    double emAscent() const;

    /// Draws glyphs with their pens at the given points, in the painter's pen colour.
    void draw(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const;
    /// Draws them as draw() does where it has no picture of them: from their outlines, filled
    /// (and stroked where emboldened), or from the font engine's own glyph cache.
    void drawOutlines(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const;

    /// What the pictures of large glyphs hold, of every face, in bytes; and the most they may:
    /// about two dozen glyphs at 96 px (a label's glyph in one colour is about 40 kB).
    static std::size_t pictureBytes();
    static constexpr std::size_t kPictureBudget = 1 << 20;

    /// Where a glyph leaves ink, relative to its pen on the baseline.
    QRect inkOf(quint32 index, QPoint offset, int em) const;

private:
    /// A large glyph rasterised once in one colour: premultiplied, its top-left corner at
    /// `origin` from the pen, in device pixels.
    struct Picture {
        QImage image;
        QPoint origin;
    };
    bool drawnAsOutline(const QPainter& p) const;
    const QPainterPath& pathFor(quint32 index) const;
    Picture pictureOf(quint32 index, const QColor& colour) const;
    void drawPictures(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const;
    static std::size_t bytesOf(const Picture& picture);

    QRawFont raw_;
    std::shared_ptr<Shaper> shaper_;
    QFont plain_;                // the same face unemboldened, when it is emboldened here
    mutable QRawFont outlines_;  // plain_'s, once outlines are drawn
    double emboldenBy_ = 0;
    mutable std::unordered_map<quint32, QPainterPath> paths_;  // of outlines_, by glyph
    mutable std::unordered_map<quint64, Picture> pictures_;    // by glyph and colour; null: drawn once
};

}  // namespace forms::detail
