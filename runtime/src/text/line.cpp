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

    int faceFor(char32_t c) const {
        open();
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i]->raw().supportsCharacter(c)) return int(i);
        return 0;
    }

    /// The glyphs of a character, shaped the first time it is asked for: a line of digits
    /// rewritten every second then costs no shaping at all (CPU time per 60 s in `./dev bench`).
    const QVarLengthArray<Glyph, 1>& shape(char32_t c) {
        auto found = cache_.find(c);
        if (found != cache_.end()) return found->second;
        QVarLengthArray<Glyph, 1>& shaped = cache_[c];
        if (faceCount() == 0) return shaped;
        const int faceIndex = faceFor(c);
        const TextFace& face = *faces_[std::size_t(faceIndex)];
        const double scale = double(em_) / face.shaper().upem();
        face.shaper().shape(c, [&](quint32 index, const hb_glyph_position_t& pos) {
            shaped.append(Glyph{faceIndex,
                                index,
                                int(std::lround(pos.x_advance * scale)),
                                QPoint(int(std::lround(pos.x_offset * scale)), -int(std::lround(pos.y_offset * scale))),
                                {}});
        });
        if (!shaped.isEmpty()) shaped.back().advance += boldGain();
        return shaped;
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
    QFont font_;
    int em_;
    mutable bool opened_ = false;
    mutable int ascent_ = 0;
    mutable std::vector<std::unique_ptr<TextFace>> faces_;
    std::unordered_map<char32_t, QVarLengthArray<Glyph, 1>> cache_;  // nodes stay put: lines point into them
};

LabelText::LabelText(const QFont& font) : font_(LineFont::of(font)) {}

LabelText::~LabelText() = default;

int LabelText::em() const { return font_->em(); }
int LabelText::cellHeight() const { return font_->cellHeight(); }
int LabelText::ascent() const { return font_->ascent(); }

QString LabelText::familyFor(char32_t c) const {
    return font_->faceCount() ? font_->face(font_->faceFor(c)).raw().familyName() : QString();
}

int LabelText::setText(const QString& text) {
    line_.clear();
    advance_ = 0;
    for (char32_t c : text.toUcs4()) {
        for (const Glyph& g : font_->shape(c)) {
            line_.push_back(&g);
            advance_ += g.advance;
        }
    }
    return advance_;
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
    return changed;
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
