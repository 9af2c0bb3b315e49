// Layout tables: a form's properties and one row per control, in stored order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace forms {

/// A 24-bit colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

/// A colour in a layout: an RGB triple, or empty for the platform's default.
using Colour = std::optional<Rgb>;

/// A stored font. An empty face means the platform's default font.
struct Font {
    const char* face = nullptr;
    double points = 0;
    bool bold = false;
};

enum class Kind { Label, CommandButton, TextBox, Timer };

/// One control of a layout. Positions and sizes in twips, relative to the client area.
struct Control {
    Kind kind = Kind::Label;
    const char* name = "";
    const char* caption = "";  ///< Caption of a label or button, text of a text box.
    int left = 0, top = 0, width = 0, height = 0;
    Colour foreColor;
    Colour backColor;
    Font font;
    int backStyle = 1;  ///< Labels: 0 transparent, 1 opaque.
    bool autoSize = false;
    int alignment = 0;    ///< Labels: 0 left, 1 right, 2 centre.
    int borderStyle = 0;  ///< Labels: 1 single fixed border.
    int tabIndex = -1;    ///< Buttons and text boxes; -1 means after all numbered ones.
    int interval = 0;     ///< Timers, in milliseconds.
    bool enabled = true;
};

/// The form's own properties. Width and height are the client area in twips.
struct FormProps {
    const char* name = "Form1";
    const char* caption = "";
    int borderStyle = 2;  ///< 0 none (frameless), 2 sizable.
    int width = 0, height = 0;
    bool showInTaskbar = true;
    Colour backColor;
    const char* picture = nullptr;  ///< Compiled-in resource path, drawn unscaled at the top-left.
    const char* icon = nullptr;     ///< Compiled-in resource path; empty for the platform's icon.
};

struct Layout {
    FormProps form;
    std::span<const Control> controls;
};

enum class Event { Load, Click, Timer };

/// Binds a handler to an object's event. The runtime checks every binding at start-up.
struct Binding {
    const char* object;
    Event event;
    void (*handler)();
};

/// What a program hands to the runtime.
struct Program {
    const char* name;  ///< The program's name, used in error reports.
    const Layout& layout;
    std::span<const Binding> handlers;
    const char* summary = "";  ///< What the program is, in a few words, for `--help`.
    int manualSection = 1;     ///< The section of its manual page.
};

}  // namespace forms
