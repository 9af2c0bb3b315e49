// Named handles through which handlers read and set the form and its controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forms/layout.h"

namespace forms {

namespace detail {
class Object;

/// A handle names an object of the layout. Handles register themselves when constructed;
/// the runtime binds each to its object at start-up and fails loudly if none matches.
class Handle {
public:
    Handle(const char* name, std::optional<Kind> kind);  ///< An empty kind names the form.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    const char* name() const { return name_; }
    std::optional<Kind> kind() const { return kind_; }
    void bind(Object* object) { object_ = object; }

protected:
    Object& object() const;  ///< Raises a runtime error when the handle is not bound.

private:
    const char* name_;
    std::optional<Kind> kind_;
    Object* object_ = nullptr;
};
}  // namespace detail

/// The form itself. Width and height are its outer size in twips, frame and title bar included.
class Form : public detail::Handle {
public:
    explicit Form(const char* name) : Handle(name, std::nullopt) {}
    float width() const;
    float height() const;
    /// Sets one pixel at (x, y) twips from the client area's top-left.
    void pSet(float x, float y, Rgb colour);
    /// Draws a one-pixel circle outline, unfilled, of the given radius in twips.
    void circle(float x, float y, float radius, Rgb colour);
};

class Label : public detail::Handle {
public:
    explicit Label(const char* name) : Handle(name, Kind::Label) {}
    std::string caption() const;
    void setCaption(std::string_view text);  ///< Redraws at once; an AutoSize label takes the text's size.
};

class CommandButton : public detail::Handle {
public:
    explicit CommandButton(const char* name) : Handle(name, Kind::CommandButton) {}
    std::string caption() const;
    void setCaption(std::string_view text);
};

class TextBox : public detail::Handle {
public:
    explicit TextBox(const char* name) : Handle(name, Kind::TextBox) {}
    std::string text() const;
    void setText(std::string_view text);  ///< Replaces the whole text.
};

class Timer : public detail::Handle {
public:
    explicit Timer(const char* name) : Handle(name, Kind::Timer) {}
    bool enabled() const;
    void setEnabled(bool on);  ///< Enabling (re)starts the cadence: the first tick one interval later.
    int interval() const;
    void setInterval(int milliseconds);
};

}  // namespace forms
