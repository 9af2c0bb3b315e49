// A label's line of text. A line is one em high with its baseline at the em ascent; ASCII is
// half an em wide, other characters an em. Each character is shaped once; only changed glyphs
// are repainted.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace forms::detail {

class LineFont;
struct Glyph;
struct Run;

class LabelText {
public:
    explicit LabelText(const QFont& font);
    ~LabelText();
    LabelText(const LabelText&) = delete;
    LabelText& operator=(const LabelText&) = delete;

    /// The line's height: the font's size in pixels.
    int em() const;
    /// The height of a line's cell: the em, or a pixel more where the parts above and below the
    /// baseline each round up. An AutoSize label is this high.
    int cellHeight() const;
    /// From the line's top to its baseline: the em ascent of the font's faces.
    int ascent() const;
    /// Sets the characters of the line; returns its advance width: ASCII half an em, other
    /// characters an em, each a little wider in bold.
    int setText(const QString& text);
    int advance() const { return advance_; }
    /// Where the line's ink reaches above its top (negative) and below its cell, in pixels: zero
    /// both for a line of the stored faces' characters, which keep within the em; measured for a
    /// line with glyphs of other faces, whose own line may be taller.
    std::pair<int, int> overhang() const;

    /// Puts the line's top-left corner at origin; returns where the ink changed since the last
    /// placement (the old and new ink of every glyph that differs), exact at the pixel size the
    /// ink was measured at. Without changes, nothing is measured and nothing returned.
    QRect place(QPoint origin, bool changes = true);
    /// The ink of the placed line.
    QRect ink() const;
    /// The family of the installed face that sets the character.
    QString familyFor(char32_t c) const;
    /// A glyph of the placed line: the family of its face, its index in that face, where its pen is.
    struct PlacedGlyph {
        QString family;
        quint32 index;
        QPoint pen;
    };
    /// The placed glyphs, left to right as they are shown.
    std::vector<PlacedGlyph> glyphs() const;
    /// Draws the placed glyphs that reach into the clip rectangle; a null one draws them all.
    void draw(QPainter& p, const QRect& clip) const;

private:
    struct Placed {
        const Glyph* glyph;
        QPoint pen;  // on the baseline
        bool operator==(const Placed&) const = default;
    };
    QRect inkOf(const Placed& p) const;
    void setMixed(const QList<uint>& chars);

    std::shared_ptr<LineFont> font_;  // shared by every label in the same font
    std::vector<const Glyph*> line_;
    int advance_ = 0;
    bool fallback_ = false;  // a face behind the stored ones sets some of the line
    std::vector<Placed> placed_;
    // The runs the line's and the placed glyphs belong to, kept while they are shown.
    std::vector<std::shared_ptr<const Run>> runs_, placedRuns_;
};

}  // namespace forms::detail
