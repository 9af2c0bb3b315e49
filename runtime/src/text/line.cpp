// A label's line of text: faces chosen per character, each character shaped once with HarfBuzz,
// glyphs drawn straight from the font on an em-high line.
#include "line.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "bidi.h"
#include "face.h"
#include "fonts.h"
#include "shaper.h"

namespace forms::detail {

/// One glyph of a shaped character.
struct Glyph {
    int face;
    quint32 index;
    int advance;    // in whole pixels: half an em for ASCII, an em for the rest, more in bold
    QPoint offset;  // from the pen to where the glyph is drawn
    // Relative to the pen on the baseline; measured the first time a repaint of part of a line
    // needs it, so a caption that never changes costs no measuring (start-up in `./dev bench`).
    mutable std::optional<QRect> ink;
};

/// A character as the line sets it: its glyphs where a stored face draws it alone, left to right;
/// none where it is shaped in a run with its neighbours (by a fallback face, or right to left).
struct Character {
    QVarLengthArray<Glyph, 1> glyphs;
    bool alone = true;
    int face = 0;  // that sets it; -1: none has it
};

/// The glyphs of a run of characters shaped together, in the order they are shown.
struct Run {
    std::vector<Glyph> glyphs;
};

/// A font's faces and its characters, each shaped once, shared by the labels set in it.
class LineFont {
public:
    explicit LineFont(const QFont& font)
        : font_(font), em_(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) {}

    // The faces are opened with the first character to set: a label that stays empty (until a
    // click fills it, or never) costs no font file and none of the font engine's tables. Buys
    // memory (panelclock's RSS and PSS 10 s after exec in `./dev bench`).
    void open() const {
        if (opened_) return;
        opened_ = true;
        // The primary face, then the face the font gives Han characters when the primary has
        // none (the platform's default face may be a Latin one).
        const QRawFont primary = QRawFont::fromFont(font_);
        if (usable(primary)) faces_.push_back(std::make_unique<TextFace>(font_, primary));
        if (!usable(primary) || !primary.supportsCharacter(U'\u4e00')) {
            const QRawFont han = QRawFont::fromFont(font_, QFontDatabase::SimplifiedChinese);
            if (usable(han) && han.supportsCharacter(U'\u4e00') && !(han == primary))
                faces_.push_back(std::make_unique<TextFace>(font_, han));
        }
        double ascent = 0;
        for (const auto& face : faces_) ascent = std::max(ascent, face->emAscent());
        ascent_ = int(std::lround(em_ * ascent));
        stored_ = faces_.size();
    }

    // A face read from a font file. With no face for a writing system Qt hands back a stand-in
    // that draws boxes and has no family or tables: it cannot be shaped.
    static bool usable(const QRawFont& raw) { return raw.isValid() && !raw.fontTable("head").isEmpty(); }

    static std::shared_ptr<LineFont> of(const QFont& font) {
        // Unhinted, the glyphs keep the outline's place in the em: hinting lifts the tops of
        // small Han glyphs out of an em-high line.
        // Stored face names the font table stands in for are dropped first (withInstalledFamilies).
        QFont unhinted = withInstalledFamilies(font);
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        // The faces are picked here, one per writing system: Qt's merging of every listed and
        // fallback family into one engine would only make fontconfig sort all installed faces.
        // Buys start-up (exec to first painted frame in `./dev bench`).
        unhinted.setStyleStrategy(QFont::StyleStrategy(unhinted.styleStrategy() | QFont::NoFontMerging));
        static std::map<QString, std::weak_ptr<LineFont>> fonts;
        std::weak_ptr<LineFont>& slot = fonts[unhinted.toString() + '|' + unhinted.families().join(',')];
        std::shared_ptr<LineFont> line = slot.lock();
        if (!line) slot = line = std::make_shared<LineFont>(unhinted);
        return line;
    }

    int em() const { return em_; }
    int ascent() const {
        open();
        return ascent_;
    }
    const QRect& ink(const Glyph& g) const {
        if (!g.ink) g.ink = faces_[std::size_t(g.face)]->inkOf(g.index, g.offset, em_);
        return *g.ink;
    }
    std::size_t faceCount() const {
        open();
        return faces_.size();
    }
    const TextFace& face(int i) const { return *faces_[std::size_t(i)]; }

    /// The face that sets a character: a stored face that has it, else the face Qt's own widgets
    /// would fall back to (fallbackFamilies), else -1: no installed face has it.
    int faceFor(char32_t c) const {
        open();
        for (std::size_t i = 0; i < stored_; ++i)
            if (faces_[i]->raw().supportsCharacter(c)) return int(i);
        if (faces_.empty()) return -1;
        for (const QString& family : fallbackFamilies(font_, c)) {
            const int i = fallbackFace(family);
            if (i >= 0 && faces_[std::size_t(i)]->raw().supportsCharacter(c)) return i;
        }
        return -1;
    }
    bool stored(int face) const { return face >= 0 && std::size_t(face) < stored_; }

    /// A character, shaped the first time it is asked for: a line of digits rewritten every
    /// second then costs no shaping at all (CPU time per 60 s in `./dev bench`).
    const Character& shape(char32_t c) {
        auto found = cache_.find(c);
        if (found != cache_.end()) return found->second;
        Character& shaped = cache_[c];
        if (faceCount() == 0) return shaped;
        const int faceIndex = shaped.face = faceFor(c);
        // Invisible by nature (a mark of direction, a joiner): nothing to draw, nothing missing.
        if (faceIndex < 0 && QChar::category(c) == QChar::Other_Format) return shaped;
        // Drawn by a face behind the stored ones, or right to left: set with its neighbours.
        if ((faceIndex >= 0 && !stored(faceIndex)) || turnsRightToLeft(c) ||
            QChar::category(c) == QChar::Mark_NonSpacing) {
            shaped.alone = false;
            return shaped;
        }
        if (faceIndex < 0) reportMissingCharacter(c);
        const TextFace& face = *faces_[std::size_t(std::max(faceIndex, 0))];
        const double scale = double(em_) / face.shaper().upem();
        face.shaper().shape(c, [&](quint32 index, const hb_glyph_position_t& pos) {
            shaped.glyphs.append(
                Glyph{std::max(faceIndex, 0),
                      index,
                      int(std::lround(pos.x_advance * scale)),
                      QPoint(int(std::lround(pos.x_offset * scale)), -int(std::lround(pos.y_offset * scale))),
                      {}});
        });
        if (!shaped.glyphs.isEmpty()) shaped.glyphs.back().advance += boldGain();
        return shaped;
    }

    /// A run of characters of one face and one direction, shaped together; kept while a line
    /// shows it, and in the font for the next line that does, up to a few hundred runs.
    std::shared_ptr<const Run> shapeRun(int faceIndex, const char32_t* text, int length, bool rightToLeft) {
        const std::u32string key =
            std::u32string(1, char32_t(faceIndex * 2 + rightToLeft)) + std::u32string(text, std::size_t(length));
        auto found = runs_.find(key);
        if (found != runs_.end()) return found->second;
        if (runs_.size() >= 512) runs_.clear();
        auto run = std::make_shared<Run>();
        const TextFace& face = *faces_[std::size_t(faceIndex)];
        const double scale = double(em_) / face.shaper().upem();
        // Advances summed in font units and rounded at each pen, so that a run keeps its width.
        double pen = 0;
        face.shaper().shapeRun(text, length, rightToLeft, [&](quint32 index, const hb_glyph_position_t& pos) {
            const int from = int(std::lround(pen * scale));
            pen += pos.x_advance;
            run->glyphs.push_back(
                Glyph{faceIndex,
                      index,
                      int(std::lround(pen * scale)) - from,
                      QPoint(int(std::lround(pos.x_offset * scale)), -int(std::lround(pos.y_offset * scale))),
                      {}});
        });
        runs_.emplace(key, run);
        return run;
    }

    // Bold grows each outline by em/24, half of it on either side, so a bold character's advance
    // is wider by em/48 rounded up to a whole pixel: 2 px at a 96 px em, 2 at 64, 1 at 14. The
    // rule holds whatever the face, even one with a bold of its own.
    int boldGain() const { return font_.bold() ? (em_ + 47) / 48 : 0; }

    // A line's cell: the em split 220 : 36 above and below the baseline (of 256), each part
    // rounded to the nearest pixel, halves up. Where both fall on a half pixel the cell is a
    // pixel taller than the em: at 96 px (82.5 + 13.5) it is 97; at 64 px (55 + 9) and at 14 px
    // (12.03 + 1.97) it is the em.
    int cellHeight() const { return (em_ * 220 + 128) / 256 + (em_ * 36 + 128) / 256; }

private:
    // The face of an installed family behind the stored ones, opened at the font's size and
    // weight the first time a character needs it; -1 where it cannot be opened.
    int fallbackFace(const QString& family) const {
        auto found = fallbacks_.find(family);
        if (found != fallbacks_.end()) return found->second;
        QFont f(font_);
        f.setFamilies({family});
        const QRawFont raw = QRawFont::fromFont(f);
        int index = -1;
        if (usable(raw)) {
            index = int(faces_.size());
            faces_.push_back(std::make_unique<TextFace>(f, raw, true));
        }
        return fallbacks_[family] = index;
    }

    QFont font_;
    int em_;
    mutable std::size_t stored_ = 0;            // faces_ before the fallback faces
    mutable std::map<QString, int> fallbacks_;  // fallback families opened, by name
    std::map<std::u32string, std::shared_ptr<const Run>> runs_;
    mutable bool opened_ = false;
    mutable int ascent_ = 0;
    mutable std::vector<std::unique_ptr<TextFace>> faces_;
    std::unordered_map<char32_t, Character> cache_;  // nodes stay put: lines point into them
};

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
