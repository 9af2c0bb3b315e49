// The form's marks layer: what PSet and Circle drew since the window system last repainted it.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

#include "host.h"

class QRegion;
class QWidget;

namespace forms::detail {

/// A transparent layer over the form's picture, at the form's device-pixel ratio, that PSet and
/// Circle draw on in twips with a one-pixel pen. It exists from the first mark after it was
/// dropped; a handler's marks share one painter.
class MarksLayer {
public:
    /// Draws one mark on the form's layer, made first where there is none at its size and ratio.
    void draw(const DrawCall& call, const QWidget& form);
    /// Ends a handler's drawing: closes its painter; what its marks cover, which is forgotten.
    QRect finish();
    /// Drops the layer, not blanks it: a form that never draws keeps no layer at all.
    void clear();
    /// Wipes the marks inside the region.
    void wipe(const QRegion& region);
    /// Null where nothing was drawn since the layer was dropped.
    const QImage& image() const { return image_; }

private:
    void make(const QWidget& form);

    QImage image_;
    std::optional<QPainter> painter_;
    QRect dirty_;
    bool failed_ = false;  // no layer could be had at this size
    bool warned_ = false;
};

}  // namespace forms::detail
