// The style a text box is given: the application's, but for the panel the box keeps a picture of.
#pragma once

class QPainter;
class QStyle;
class QStyleOption;

namespace forms::detail {

/// A widget that keeps a picture of its line-edit panel, to stand for the style's drawing.
class PanelKeeper {
public:
    /// Draws the panel for a repaint inside the contents from the picture kept of it; false
    /// where the style is to draw it.
    virtual bool drawKeptPanel(const QStyleOption* opt, QPainter* p) const = 0;

protected:
    ~PanelKeeper() = default;
};

/// The application's style of the moment, but for the line-edit panel of a PanelKeeper; one
/// for the application's life.
QStyle* panelStyle();

}  // namespace forms::detail
