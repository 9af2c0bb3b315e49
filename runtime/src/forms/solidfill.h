// A solid fill straight into the image a painter paints on, where that gives the painter's pixels.
#pragma once

class QColor;
class QPainter;
class QRegion;

namespace forms::detail {

/// Fills the region with an opaque colour straight in the image the painter paints on, where each
/// of the form's pixels is a whole number of that image's pixels, square, and nothing is clipped
/// or blended; false where the painter is to do it. The bits are the ones the painter would put
/// there: an opaque colour in a 32-bit format.
bool fillInPlace(QPainter& p, const QRegion& region, const QColor& colour);

}  // namespace forms::detail
