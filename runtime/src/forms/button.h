// A command button: its caption in the layout's font, its clicks delivered to the handler.
#pragma once

#include <QFont>
#include <QPushButton>

#include "host.h"
#include "forms/layout.h"

namespace forms::detail {

class ButtonWidget final : public QPushButton, public Object {
public:
    ButtonWidget(Host& host, const Control& c, QWidget* parent);
    void setCaption(const QString& text);

private:
    QFont font_;  // as the layout sets it; the caption is drawn in fontForText(font_, caption)
};

}  // namespace forms::detail
