// The form's window and its controls, each bound to the handlers of its events.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

#include "host.h"
#include "../text/line.h"
#include "forms/layout.h"

namespace forms::detail {

/// A control's colours as the layout gives them, kept on the control's palette. A text colour
/// left to the platform over a back colour the layout gives is the platform's only where it can
/// be read on that colour, else the light palette's; it is chosen afresh whenever the palette
/// changes. Where both are the platform's, the palette decides both.
class ControlColours final : public QObject {
public:
    /// Behind: the colour the layout puts behind the control's text, if any.
    ControlColours(const Control& c, Colour behind, QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void apply(QWidget* w);

    Colour fore_, back_, behind_;
    bool applying_ = false;
};

/// Presses and releases of the left button inside one widget make a click.
class ClickTracker {
public:
    void press(QMouseEvent* e);
    bool release(QMouseEvent* e, const QWidget* w);  ///< True when the release completes a click.

private:
    bool pressed_ = false;
};

class FormWidget final : public QWidget, public Object {
public:
    FormWidget(Host& host, const FormProps& props);

    void (*load)() = nullptr;

    float outerWidthTwips() const;
    float outerHeightTwips() const;
    void draw(const DrawCall& call);
    /// Where the plain part of the form that holds r ends on r's rows, in pixels from the left:
    /// the form's width, or where its picture first differs from the back colour.
    int plainRight(const QRect& r) const;
    /// Ends a handler's drawing: one painter for all its marks, one repaint of what they cover.
    void flushMarks();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void takeBackground();
    void clearMarks();
    void newMarks();

    Host& host_;
    QPixmap picture_;
    QImage marks_;  // what PSet and Circle drew since the last repaint by the window system
    std::optional<QPainter> painter_;
    QRect dirty_;
    bool resized_ = false;      // the next exposure is the resize's own
    bool marksFailed_ = false;  // no layer could be had at this size
    bool marksWarned_ = false;
    ClickTracker tracker_;
};

/// A QLabel, so that its text and accessible text are always the caption, whose text is set
/// and drawn by LabelText on an em-high line.
class LabelWidget final : public QLabel, public Object {
public:
    LabelWidget(Host& host, const Control& c, QWidget* parent);
    void setCaption(const QString& text);
    const LabelText& line() const { return *line_; }
    /// What the label draws: its caption, or where that is too wide for its region, the
    /// caption with its time or date in a shorter form (text() and the accessible name keep
    /// the caption).
    const QString& shownText() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint lineOrigin() const;
    int room();
    int chooseForm(const QString& text);
    void setLine(const QString& text);
    void relayout(bool repaintAll);

    Host& host_;
    bool autoSize_;
    QRect stored_;          // where the layout puts it
    int regionRight_ = -1;  // an AutoSize label's region ends before it; found at the first caption
    int drop_ = 0;          // the line is set this far down, so that tall glyphs of other faces keep inside
    int form_ = -1;         // of its time or date text (captionForm); -1 until a caption holds one
    std::unique_ptr<LabelText> line_;
    QString shown_;
    ClickTracker tracker_;
};

class ButtonWidget final : public QPushButton, public Object {
public:
    ButtonWidget(Host& host, const Control& c, QWidget* parent);
    void setCaption(const QString& text);

private:
    QFont font_;  // as the layout sets it; the caption is drawn in fontForText(font_, caption)
};

class EditLine;
struct KeptPanel;

/// A QLineEdit whose caret comes to rest, shown, after a while without input, and whose text
/// set by a handler repaints only the characters that changed.
class TextBoxWidget final : public QLineEdit, public Object {
public:
    TextBoxWidget(Host& host, const Control& c, QWidget* parent);
    ~TextBoxWidget() override;
    /// Sets the text as a handler does: the caret goes to the end, the selection is dropped.
    void setBoxText(const QString& text);
    /// How long the caret blinks after the last key, click or focus change (tests shorten it).
    static void setBlinkTimeout(std::chrono::milliseconds timeout);
    /// Draws the panel for a repaint inside the contents from the picture kept of it; false
    /// where the style is to draw it.
    bool drawKeptPanel(const QStyleOption* opt, QPainter* p) const;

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
