// A label's line of text, set as the layouts' faces set it: one em high, the baseline at the em
// ascent, ASCII half-width, each character shaped once and only changed glyphs repainted.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace forms::detail {

class TextFace;

class LabelText {
public:
    explicit LabelText(const QFont& font);
    ~LabelText();
    LabelText(const LabelText&) = delete;
    LabelText& operator=(const LabelText&) = delete;

    /// The line's height: the font's size in pixels.
    int em() const { return em_; }
    /// From the line's top to its baseline: the em ascent of the font's faces.
    int ascent() const { return ascent_; }
    /// Sets the characters of the line; returns its advance width.
    int setText(const QString& text);
    int advance() const { return advance_; }

    /// Puts the line's top-left corner at origin; returns where the ink changed since the last
    /// placement (the old and new ink of every glyph that differs).
    QRect place(QPoint origin);
    /// The ink of the placed line.
    QRect ink() const;
    /// The family of the installed face that sets the character.
    QString familyFor(char32_t c) const;
    /// Draws the placed glyphs that reach into the clip rectangle.
    void draw(QPainter& p, const QRect& clip) const;

private:
    struct Glyph {
        int face;
        quint32 index;
        int advance;    // in whole pixels, as the stored faces set text
        QPoint offset;  // from the pen to where the glyph is drawn
        QRect ink;      // relative to the pen on the baseline
    };
    struct Placed {
        int face;
        quint32 index;
        QPoint pen;
        QRect ink;
        bool operator==(const Placed&) const = default;
    };
    using Shaped = QVarLengthArray<Glyph, 1>;

    const Shaped& shape(char32_t c);
    int faceFor(char32_t c) const;

    std::vector<std::unique_ptr<TextFace>> faces_;
    int em_;
    int ascent_ = 0;
    std::unordered_map<char32_t, Shaped> cache_;  // nodes stay put: line_ points into them
    std::vector<const Glyph*> line_;
    int advance_ = 0;
    std::vector<Placed> placed_;
};

}  // namespace forms::detail
