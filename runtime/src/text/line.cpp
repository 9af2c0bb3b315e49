// A label's line of text: faces chosen per character, each character shaped once with HarfBuzz,
// glyphs drawn straight from the font on an em-high line.
#include "line.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

#include "bidi.h"
#include "face.h"
#include "fonts.h"
#include "linefont.h"

namespace forms::detail {

LabelText::LabelText(const QFont& font) : font_(LineFont::of(font)) {}

LabelText::~LabelText() = default;

int LabelText::em() const { return font_->em(); }
int LabelText::cellHeight() const { return font_->cellHeight(); }
int LabelText::ascent() const { return font_->ascent(); }

QString LabelText::familyFor(char32_t c) const {
    const int face = font_->faceFor(c);
    return face >= 0 ? font_->face(face).raw().familyName() : QString();
}

int LabelText::setText(const QString& text) {
    line_.clear();
    runs_.clear();
    advance_ = 0;
    fallback_ = false;
    const QList<uint> chars = text.toUcs4();
    bool alone = true;
    for (char32_t c : chars) {
        const Character& shaped = font_->shape(c);
        alone = alone && shaped.alone;
        if (!alone) break;
        for (const Glyph& g : shaped.glyphs) line_.push_back(&g);
    }
    if (!alone) setMixed(chars);
    for (const Glyph* g : line_) advance_ += g->advance;
    return advance_;
}

// A line with characters of fallback faces or written right to left: the stored faces' characters
// each alone as ever, the others in runs of one face and one direction, shaped together, then all
// put in the order they are shown.
void LabelText::setMixed(const QList<uint>& chars) {
    line_.clear();
    const std::vector<std::uint8_t> levels = bidiLevels(chars);
    struct Piece {
        std::vector<const Glyph*> glyphs;
    };
    std::vector<Piece> pieces;
    std::vector<std::uint8_t> pieceLevels;
    const auto attaches = [](char32_t c) {
        const QChar::Category k = QChar::category(c);
        return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing ||
               k == QChar::Other_Format;
    };
    for (qsizetype i = 0; i < chars.size();) {
        const char32_t c = chars[i];
        const Character& shaped = font_->shape(c);
        if (shaped.alone) {
            pieces.push_back({});
            for (const Glyph& g : shaped.glyphs) pieces.back().glyphs.push_back(&g);
            pieceLevels.push_back(levels[std::size_t(i)]);
            ++i;
            continue;
        }
        const int wanted = shaped.face;
        int face = wanted;
        if (face < 0) {
            reportMissingCharacter(c);
            face = 0;  // its box
        }
        qsizetype j = i + 1;
        while (j < chars.size() && levels[std::size_t(j)] == levels[std::size_t(i)] &&
               (attaches(chars[j]) || (!font_->shape(chars[j]).alone && font_->shape(chars[j]).face == wanted)))
            ++j;
        std::vector<char32_t> run(chars.begin() + i, chars.begin() + j);
        runs_.push_back(font_->shapeRun(face, run.data(), int(run.size()), levels[std::size_t(i)] % 2));
        fallback_ = fallback_ || !font_->stored(face);
        pieces.push_back({});
        for (const Glyph& g : runs_.back()->glyphs) pieces.back().glyphs.push_back(&g);
        pieceLevels.push_back(levels[std::size_t(i)]);
        i = j;
    }
    for (std::size_t p : visualOrder(pieceLevels))
        line_.insert(line_.end(), pieces[p].glyphs.begin(), pieces[p].glyphs.end());
}

std::pair<int, int> LabelText::overhang() const {
    if (!fallback_) return {0, 0};
    int above = 0, below = 0;
    for (const Glyph* g : line_) {
        const QRect ink = font_->ink(*g);
        if (ink.isEmpty()) continue;
        above = std::min(above, font_->ascent() + ink.top());
        below = std::max(below, font_->ascent() + ink.bottom() + 1 - cellHeight());
    }
    return {above, below};
}

QRect LabelText::inkOf(const Placed& p) const { return font_->ink(*p.glyph).translated(p.pen); }

QRect LabelText::place(QPoint origin, bool changes) {
    std::vector<Placed> placed;
    placed.reserve(line_.size());
    QPoint pen = origin + QPoint(0, line_.empty() ? 0 : font_->ascent());
    for (const Glyph* g : line_) {
        placed.push_back({g, pen});
        pen.rx() += g->advance;
    }
    QRect changed;
    const std::size_t n = changes ? std::max(placed.size(), placed_.size()) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool before = i < placed_.size(), after = i < placed.size();
        if (before && after && placed_[i] == placed[i]) continue;
        if (before) changed |= inkOf(placed_[i]);
        if (after) changed |= inkOf(placed[i]);
    }
    placed_ = std::move(placed);
    placedRuns_ = runs_;
    return changed;
}

std::vector<LabelText::PlacedGlyph> LabelText::glyphs() const {
    std::vector<PlacedGlyph> out;
    for (const Placed& p : placed_)
        out.push_back({font_->face(p.glyph->face).raw().familyName(), p.glyph->index, p.pen + p.glyph->offset});
    return out;
}

QRect LabelText::ink() const {
    QRect r;
    for (const Placed& p : placed_) r |= inkOf(p);
    return r;
}

void LabelText::draw(QPainter& p, const QRect& clip) const {
    if (placed_.empty()) return;
    for (std::size_t face = 0; face < font_->faceCount(); ++face) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (const Placed& g : placed_) {
            if (g.glyph->face != int(face) || (!clip.isNull() && !inkOf(g).intersects(clip))) continue;
            indexes.append(g.glyph->index);
            positions.append(QPointF(g.pen + g.glyph->offset));
        }
        if (!indexes.isEmpty()) font_->face(int(face)).draw(p, indexes, positions);
    }
}

}  // namespace forms::detail
