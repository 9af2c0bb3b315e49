// A text box: a line edit whose caret comes to rest and whose new text repaints what changed.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>

#include "host.h"
#include "panelstyle.h"
#include "forms/layout.h"

namespace forms::detail {

class EditLine;
struct KeptPanel;

/// A QLineEdit whose caret comes to rest, shown, after a while without input, and whose text
/// set by a handler repaints only the characters that changed.
class TextBoxWidget final : public QLineEdit, public Object, public PanelKeeper {
public:
    TextBoxWidget(Host& host, const Control& c, QWidget* parent);
    ~TextBoxWidget() override;
    /// Sets the text as a handler does: the caret goes to the end, the selection is dropped.
    void setBoxText(const QString& text);
    /// How long the caret blinks after the last key, click or focus change (tests shorten it).
    static void setBlinkTimeout(std::chrono::milliseconds timeout);
    /// Draws the panel for a repaint inside the contents from the picture kept of it; false
    /// where the style is to draw it.
    bool drawKeptPanel(const QStyleOption* opt, QPainter* p) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    QRect changedRect(const QString& before, int caretBefore, const QRect& caretRectBefore);
    QRect lineArea() const;
    void inputSeen();

    Host& host_;
    QBasicTimer rest_;  // runs while the caret blinks; when it falls due the caret may rest
    QElapsedTimer sinceInput_;
    std::unique_ptr<EditLine> line_;  // the text a handler set last, laid out, for the next change
    QRect painting_;                  // what the paint event under way repaints
    mutable std::unique_ptr<KeptPanel> panel_;
    bool resting_ = false;    // this box stopped the caret's blinking
    bool composing_ = false;  // an input method's preedit text is shown
};

}  // namespace forms::detail
