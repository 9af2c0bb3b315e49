// A click: a press and a release of the left button inside one widget.
#include "clicktracker.h"

#include <QMouseEvent>
#include <QWidget>

namespace forms::detail {

void ClickTracker::press(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

bool ClickTracker::release(QMouseEvent* e, const QWidget* w) {
    e->accept();
    if (e->button() != Qt::LeftButton || !pressed_) return false;
    pressed_ = false;
    return w->rect().contains(e->position().toPoint());
}

}  // namespace forms::detail
