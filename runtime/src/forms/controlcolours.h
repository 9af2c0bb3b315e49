// A control's colours as the layout gives them, kept readable on the palette as it changes.
#pragma once

#include <QObject>

#include "forms/layout.h"

class QEvent;
class QWidget;

namespace forms::detail {

/// The colour the layout puts behind a control's text, if it gives one.
Colour colourBehind(const Layout& layout, const Control& c);

/// A control's colours as the layout gives them, kept on the control's palette. A text colour
/// left to the platform over a back colour the layout gives is the platform's only where it can
/// be read on that colour, else the light palette's; it is chosen afresh whenever the palette
/// changes. Where both are the platform's, the palette decides both.
class ControlColours final : public QObject {
public:
    /// Behind: the colour the layout puts behind the control's text, if any.
    ControlColours(const Control& c, Colour behind, QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void apply(QWidget* w);

    Colour fore_, back_, behind_;
    bool applying_ = false;
};

}  // namespace forms::detail
