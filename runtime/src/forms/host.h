// What a control asks of the running form it belongs to; the session is one.
#pragma once

#include "forms/layout.h"

class QRect;
class QWidget;

namespace forms::detail {

/// What a handle binds to: the form, a control or a timer.
class Object {
public:
    virtual ~Object() = default;
    void (*onClick)() = nullptr;
};

/// A PSet or Circle call, in twips, as a handler made it.
struct DrawCall {
    enum Shape { Point, Circle } shape;
    float x, y, radius;
    Rgb colour;
    friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

/// The running form as its controls see it: handlers run one at a time, and a handler's
/// repaints go out together at its end.
class Host {
public:
    /// Runs one handler; an end or an error inside it is dealt with by the host.
    virtual void deliver(void (*handler)()) = 0;
    /// Repaints part of a control: inside a handler at its end, together with the rest of what
    /// it changed; otherwise as an update.
    virtual void repaint(QWidget* w, const QRect& r) = 0;
    virtual bool ended() const = 0;
    /// Called with each drawing call before it is drawn (tests record them); may be empty.
    virtual void drawn(const DrawCall& call) = 0;
    virtual const Layout& layout() const = 0;

protected:
    ~Host() = default;
};

}  // namespace forms::detail
