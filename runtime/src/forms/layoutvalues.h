// A layout's values in Qt's terms: a control's rectangle in pixels, whether one holds another,
// colours.
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

#include "../values/units.h"
#include "forms/layout.h"

namespace forms::detail {

inline QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

inline Rgb toRgb(const QColor& c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

inline QRect pixelRect(const Control& c) {
    return {twipsToPixels(c.left), twipsToPixels(c.top), twipsToPixels(c.width), twipsToPixels(c.height)};
}

/// The inner control lies wholly inside the outer one.
inline bool contains(const Control& outer, const Control& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

}  // namespace forms::detail
