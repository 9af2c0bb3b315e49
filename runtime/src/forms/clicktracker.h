// A click: a press and a release of the left button inside one widget.
#pragma once

class QMouseEvent;
class QWidget;

namespace forms::detail {

/// Presses and releases of the left button inside one widget make a click.
class ClickTracker {
public:
    void press(QMouseEvent* e);
    bool release(QMouseEvent* e, const QWidget* w);  ///< True when the release completes a click.

private:
    bool pressed_ = false;
};

}  // namespace forms::detail
