// A font's faces, opened with its first character, and its characters and runs shaped with
// HarfBuzz once each.
#include "linefont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <algorithm>
#include <cmath>

#include "bidi.h"
#include "fonts.h"
#include "shaper.h"

namespace forms::detail {

LineFont::LineFont(const QFont& font)
    : font_(font), em_(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) {}

void LineFont::open() const {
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

bool LineFont::usable(const QRawFont& raw) { return raw.isValid() && !raw.fontTable("head").isEmpty(); }

std::shared_ptr<LineFont> LineFont::of(const QFont& font) {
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

int LineFont::faceFor(char32_t c) const {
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

const Character& LineFont::shape(char32_t c) {
    auto found = cache_.find(c);
    if (found != cache_.end()) return found->second;
    Character& shaped = cache_[c];
    if (faceCount() == 0) return shaped;
    const int faceIndex = shaped.face = faceFor(c);
    // Invisible by nature (a mark of direction, a joiner): nothing to draw, nothing missing.
    if (faceIndex < 0 && QChar::category(c) == QChar::Other_Format) return shaped;
    // Drawn by a face behind the stored ones, or right to left: set with its neighbours.
    if ((faceIndex >= 0 && !stored(faceIndex)) || turnsRightToLeft(c) || QChar::category(c) == QChar::Mark_NonSpacing) {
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

std::shared_ptr<const Run> LineFont::shapeRun(int faceIndex, const char32_t* text, int length, bool rightToLeft) {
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

int LineFont::fallbackFace(const QString& family) const {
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

}  // namespace forms::detail
