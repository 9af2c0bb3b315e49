// Twips, points and pixels: the one place where layout units become pixels.
#pragma once

#include <cmath>

namespace forms::detail {

inline constexpr int kTwipsPerPixel = 15;

/// Twips to logical pixels, rounded to the nearest pixel.
inline int twipsToPixels(int twips) { return static_cast<int>(std::lround(twips / double(kTwipsPerPixel))); }

/// Twips to logical pixels without rounding, for drawing.
inline double twipsToPixelsF(double twips) { return twips / kTwipsPerPixel; }

inline double pixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }

/// Font points to logical pixels at 96 dots per inch, so text keeps its proportions to the layout.
inline int pointsToPixels(double points) { return static_cast<int>(std::lround(points * 4.0 / 3.0)); }

}  // namespace forms::detail
