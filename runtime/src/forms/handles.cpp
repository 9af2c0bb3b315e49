// Handles: what handlers call, forwarded to the bound objects.
#include "handles.h"

#include <algorithm>
#include <string>

#include "button.h"
#include "form.h"
#include "label.h"
#include "textbox.h"
#include "timer.h"
#include "../values/errors.h"

namespace forms {
namespace detail {

// Created on first use, so handles constructed during static initialisation find it ready
// whichever source file's come first.
std::vector<Handle*>& handleRegistry() {
    static auto* registry = new std::vector<Handle*>;  // outlives every handle, whatever the order
    return *registry;
}

// Keeps the pointer and not a copy, so the name's characters must outlive the handle. The object
// stays null until Session::bindHandles looks the name up.
Handle::Handle(const char* name, std::optional<Kind> kind) : name_(name), kind_(kind) {
    handleRegistry().push_back(this);
}

// Leaves the registry so that a later session does not bind a destroyed handle.
Handle::~Handle() {
    auto& r = handleRegistry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// Null before a session binds the handle and again once that session is destroyed.
Object& Handle::object() const {
    if (!object_) throw RuntimeError{std::string("object ") + name_ + " is not on a running form"};
    return *object_;
}

namespace {
// The cast is unchecked: it relies on bindHandles having matched the handle's kind with the
// layout's, so T must be the class built for that kind.
template <typename T>
T& as(Object& o) {
    return static_cast<T&>(o);
}
// The length is passed because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

}  // namespace detail

using detail::as;
using detail::q;

float Form::width() const { return as<detail::FormWidget>(object()).outerWidthTwips(); }
float Form::height() const { return as<detail::FormWidget>(object()).outerHeightTwips(); }

void Form::pSet(float x, float y, Rgb colour) {
    as<detail::FormWidget>(object()).draw({detail::DrawCall::Point, x, y, 0, colour});
}

void Form::circle(float x, float y, float radius, Rgb colour) {
    // Written as a negation so that NaN is refused too; a radius of 0 passes.
    if (!(radius >= 0)) throw detail::RuntimeError{"a circle's radius must not be negative"};
    as<detail::FormWidget>(object()).draw({detail::DrawCall::Circle, x, y, radius, colour});
}

// toStdString gives UTF-8, the encoding q() reads.
std::string Label::caption() const { return as<detail::LabelWidget>(object()).text().toStdString(); }
void Label::setCaption(std::string_view text) { as<detail::LabelWidget>(object()).setCaption(q(text)); }

std::string CommandButton::caption() const { return as<detail::ButtonWidget>(object()).text().toStdString(); }
void CommandButton::setCaption(std::string_view text) { as<detail::ButtonWidget>(object()).setCaption(q(text)); }

std::string TextBox::text() const { return as<detail::TextBoxWidget>(object()).text().toStdString(); }
void TextBox::setText(std::string_view text) { as<detail::TextBoxWidget>(object()).setBoxText(q(text)); }

bool Timer::enabled() const { return as<detail::TimerObject>(object()).enabled(); }
void Timer::setEnabled(bool on) { as<detail::TimerObject>(object()).setEnabled(on); }
int Timer::interval() const { return as<detail::TimerObject>(object()).interval(); }
void Timer::setInterval(int ms) { as<detail::TimerObject>(object()).setInterval(ms); }

}  // namespace forms
