// A font as label lines set it: its faces, and its characters each shaped once, shared by the
// labels set in it.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "face.h"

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
    explicit LineFont(const QFont& font);

    // The faces are opened with the first character to set: a label that stays empty (until a
    // click fills it, or never) costs no font file and none of the font engine's tables. Buys
    // memory (panelclock's RSS and PSS 10 s after exec in `./dev bench`).
    void open() const;

    // A face read from a font file. With no face for a writing system Qt hands back a stand-in
    // that draws boxes and has no family or tables: it cannot be shaped.
    static bool usable(const QRawFont& raw);

    /// The one LineFont of a font, while a label is set in it.
    static std::shared_ptr<LineFont> of(const QFont& font);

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
    int faceFor(char32_t c) const;
    bool stored(int face) const { return face >= 0 && std::size_t(face) < stored_; }

    /// A character, shaped the first time it is asked for: a line of digits rewritten every
    /// second then costs no shaping at all (CPU time per 60 s in `./dev bench`).
    const Character& shape(char32_t c);

    /// A run of characters of one face and one direction, shaped together; kept while a line
    /// shows it, and in the font for the next line that does, up to a few hundred runs.
    std::shared_ptr<const Run> shapeRun(int faceIndex, const char32_t* text, int length, bool rightToLeft);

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
    int fallbackFace(const QString& family) const;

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

}  // namespace forms::detail
