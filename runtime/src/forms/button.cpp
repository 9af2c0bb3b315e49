// A command button: its caption in the layout's font, its clicks delivered to the handler.
#include "button.h"

#include "controlcolours.h"
#include "layoutvalues.h"
#include "../text/fonts.h"

namespace forms::detail {

ButtonWidget::ButtonWidget(Host& host, const Control& c, QWidget* parent) : QPushButton(parent) {
    setObjectName(QString::fromUtf8(c.name));
    font_ = c.font.face ? storedFont(c.font) : font();
    setCaption(QString::fromUtf8(c.caption));
    new ControlColours(c, colourBehind(host.layout(), c), this);
    setGeometry(pixelRect(c));
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(true);  // Enter presses the focused button, as Space does
    setEnabled(c.enabled);
    connect(this, &QPushButton::clicked, this, [this, &host] {
        if (onClick) host.deliver(onClick);
    });
}

void ButtonWidget::setCaption(const QString& text) {
    setText(text);
    setFont(fontForText(font_, text));
}

}  // namespace forms::detail
