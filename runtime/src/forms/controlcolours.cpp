// A control's colours as the layout gives them, kept readable on the palette as it changes.
#include "controlcolours.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "layoutvalues.h"
#include "../values/colours.h"

namespace forms::detail {

// The colour the layout puts behind a control's text, if it gives one: an opaque control's
// own (a label without one takes the form's); behind a transparent label, the nearest opaque
// label beneath that holds it whole, else the form. Buttons and text boxes paint their own
// face, the platform's unless the layout gives one.
Colour colourBehind(const Layout& layout, const Control& c) {
    if (c.kind != Kind::Label) return c.backColor;
    if (c.backStyle != 0) return c.backColor ? c.backColor : layout.form.backColor;
    const auto self = std::find_if(layout.controls.begin(), layout.controls.end(),
                                   [&](const Control& other) { return &other == &c; });
    for (auto it = self == layout.controls.end() ? self : self + 1; it != layout.controls.end(); ++it)
        if (it->kind == Kind::Label && it->backStyle != 0 && contains(*it, c))
            return it->backColor ? it->backColor : layout.form.backColor;
    return layout.form.backColor;
}

namespace {

// The light palette whose text colours stand in for the platform's where those cannot be read:
// the one Qt derives from Fusion's light grey face, black text. It is made here, not asked of
// the style, whose standard palette follows a dark desktop theme too.
const QPalette& lightPalette() {
    static const QPalette light(QColor(239, 239, 239), QColor(239, 239, 239));
    return light;
}

}  // namespace

ControlColours::ControlColours(const Control& c, Colour behind, QWidget* w)
    : QObject(w), fore_(c.foreColor), back_(c.backColor), behind_(behind) {
    apply(w);
    w->installEventFilter(this);
}

void ControlColours::apply(QWidget* w) {
    QPalette pal;  // only the roles set here are the control's own; the rest follow the form and the platform
    const QPalette::ColorRole texts[] = {QPalette::WindowText, QPalette::ButtonText, QPalette::Text};
    if (back_)
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            pal.setColor(role, toQColor(*back_));
    if (fore_) {
        for (QPalette::ColorRole role : texts) pal.setColor(role, toQColor(*fore_));
    } else if (behind_) {
        // The platform's text colour is kept where it can be read on the layout's back colour.
        const QPalette platform = QApplication::palette(w);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (QPalette::ColorRole role : texts) {
                const Rgb own = toRgb(platform.color(group, role));
                const Rgb text = readableText(own, *behind_, toRgb(lightPalette().color(group, role)));
                if (!(text == own)) pal.setColor(group, role, toQColor(text));
            }
    }
    applying_ = true;
    w->setPalette(pal);
    applying_ = false;
}

bool ControlColours::eventFilter(QObject* watched, QEvent* e) {
    if (!applying_ && watched == parent() &&
        (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange))
        apply(static_cast<QWidget*>(watched));
    return false;
}

}  // namespace forms::detail
