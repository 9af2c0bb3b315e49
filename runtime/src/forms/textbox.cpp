// A text box: a line edit whose caret comes to rest and whose new text repaints what changed.
#include "textbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "controlcolours.h"
#include "layoutvalues.h"
#include "../text/fonts.h"

namespace forms::detail {
namespace {

// A focused caret blinks this long after the last key, click or focus change, then stays shown,
// as desktop text entries do: blinking for ever wakes the program twice a second (wake-ups per
// second, focused, in `./dev bench`).
constexpr std::chrono::milliseconds kCaretBlinkTimeout{10000};
std::chrono::milliseconds g_blinkTimeout = kCaretBlinkTimeout;

// Qt's line edits blink at the style hints' cursor flash time and follow a change of it at once:
// a time of 0 stops the blink timer and leaves the caret shown. The time it replaced comes back
// at the next input. Only the focused box blinks, so one kept value is enough.
int g_keptFlashTime = -1;

void stopBlinking() {
    QStyleHints* hints = QGuiApplication::styleHints();
    if (g_keptFlashTime < 0) g_keptFlashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
}

void resumeBlinking() {
    if (g_keptFlashTime >= 0) QGuiApplication::styleHints()->setCursorFlashTime(std::exchange(g_keptFlashTime, -1));
}

// The text as a line edit lays it out: control characters other than tab are shown as spaces.
QString displayed(QString s) {
    for (QChar& c : s)
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return s;
}

// Nothing in the text can run right to left, so a logical range of characters is one span on screen.
bool leftToRightOnly(const QString& s) {
    for (QChar c : s) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirFSI: return false;
            default: break;
        }
    }
    return true;
}

}  // namespace

// The panel as the style drew it last for one look of the box, and the part of it inside the
// contents, where it is opaque and so stands for the style's drawing exactly.
struct KeptPanel {
    QImage picture;
    QRect inside;
    const QStyle* style;
    QRect rect;
    QStyle::State state;
    Qt::LayoutDirection direction;
    qint64 palette;
    int lineWidth, midLineWidth;
    QStyleOptionFrame::FrameFeatures features;
    qreal dpr;

    bool fits(const QStyleOptionFrame& f, const QStyle* s, qreal r) const {
        return s == style && f.rect == rect && f.state == state && f.direction == direction &&
               f.palette.cacheKey() == palette && f.lineWidth == lineWidth && f.midLineWidth == midLineWidth &&
               f.features == features && qFuzzyCompare(r, dpr);
    }
};

// One line of text laid out as a left-to-right line edit lays out its own.
class EditLine {
public:
    EditLine(const QString& text, const QFont& font) : text_(text), layout_(text, font), fm_(font) {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout_.setTextOption(option);
        // Without the cache the layout drops its glyphs at endLayout and shapes the text again
        // at the first caret place asked: one shaping of two a tick, about 20 k instructions
        // (callgrind over focus-away ticks).
        layout_.setCacheEnabled(true);
        layout_.beginLayout();
        line_ = layout_.createLine();
        layout_.endLayout();
        xs_.assign(text.size() + 1, kUnknown);
    }
    const QString& text() const { return text_; }
    // QLineEdit centres the line on the height of its text's ink, a line at least. The ink of
    // each character on its own, measured without shaping the text again, shows that it is
    // a line: glyphs shorter than a line by more than the rounding of their edges.
    // Kept: a line is the new one at one change and the old one at the next.
    bool inkWithinLine() const {
        if (!inkWithinLine_) inkWithinLine_ = measureInk();
        return *inkWithinLine_;
    }
    // Where the caret stands before a character; kept, since each line serves two changes.
    int x(int pos) const {
        int& x = xs_[std::size_t(pos)];
        if (x == kUnknown) x = qRound(line_.cursorToX(pos));
        return x;
    }
    qreal width() const { return line_.naturalTextWidth(); }
    bool isCursorStop(int pos) const { return layout_.isValidCursorPosition(pos); }
    // The cells of characters [from, to) and the ink of their glyphs, in the line's coordinates
    // (top at 0); none where a glyph cannot be measured on its own.
    std::optional<QRect> cover(int from, int to) const {
        QRect r(QPoint(x(from), 0), QPoint(x(to) - 1, qCeil(line_.height()) - 1));
        QRect ink = r;
        const int baseline = qRound(line_.ascent());
        for (int i = from; i < to; ++i) {
            if (text_[i].isSurrogate()) return std::nullopt;
            // A glyph's ink may reach past its cell by its side bearings, no further than the
            // span's ends by more than its own overhang.
            const QRect g = fm_.boundingRect(text_[i]);
            ink |= QRect(r.left() + std::min(0, fm_.leftBearing(text_[i])), baseline + g.top(), 1, g.height());
            ink |= QRect(r.right() - std::min(0, fm_.rightBearing(text_[i])), baseline + g.top(), 1, g.height());
        }
        return ink;
    }

private:
    bool measureInk() const {
        int top = 0, bottom = 0;
        for (QChar c : text_) {
            if (c.isSurrogate() || c.isMark()) return false;  // placed by shaping, not measured here
            const QRect g = fm_.boundingRect(c);
            if (g.isEmpty()) continue;
            top = std::min(top, g.top());
            bottom = std::max(bottom, g.bottom() + 1);
        }
        return bottom - top + 3 <= fm_.height();
    }

    static constexpr int kUnknown = INT_MIN;
    QString text_;
    QTextLayout layout_;
    QTextLine line_;
    QFontMetrics fm_;
    mutable std::vector<int> xs_;
    mutable std::optional<bool> inkWithinLine_;
};

TextBoxWidget::TextBoxWidget(Host& host, const Control& c, QWidget* parent) : QLineEdit(parent), host_(host) {
    setObjectName(QString::fromUtf8(c.name));
    if (c.font.face) setFont(storedFont(c.font));
    new ControlColours(c, c.backColor, this);
    setGeometry(pixelRect(c));
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(c.enabled);
    setText(QString::fromUtf8(c.caption));
    setStyle(panelStyle());
}

void TextBoxWidget::paintEvent(QPaintEvent* e) {
    painting_ = e->rect();
    QLineEdit::paintEvent(e);
    painting_ = {};
}

bool TextBoxWidget::drawKeptPanel(const QStyleOption* opt, QPainter* p) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt);
    // A whole repaint, or a picture that is not this one's: the style draws it as ever.
    if (!frame || painting_.isEmpty() || painting_.contains(frame->rect) || frame->rect != rect()) return false;
    const QStyle* style = QApplication::style();
    const qreal dpr = p->device()->devicePixelRatioF();
    if (!panel_ || !panel_->fits(*frame, style, dpr)) {
        QImage picture(frame->rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            QPainter pp(&picture);
            pp.translate(-frame->rect.topLeft());
            style->drawPrimitive(QStyle::PE_PanelLineEdit, frame, &pp, this);
        }
        // Only opaque pixels come out of the picture as the style would paint them.
        QRect inside = style->subElementRect(QStyle::SE_LineEditContents, frame, this);
        const QRect pixels = QRect(inside.topLeft() * dpr, inside.size() * dpr) & picture.rect();
        bool opaque = pixels.size() == inside.size() * dpr;
        for (int y = pixels.top(); opaque && y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); opaque && x <= pixels.right(); ++x) opaque = qAlpha(picture.pixel(x, y)) == 255;
        panel_ = std::make_unique<KeptPanel>(
            KeptPanel{std::move(picture), opaque ? inside : QRect(), style, frame->rect, frame->state, frame->direction,
                      frame->palette.cacheKey(), frame->lineWidth, frame->midLineWidth, frame->features, dpr});
    }
    if (!panel_->inside.contains(painting_)) return false;
    p->drawImage(frame->rect.topLeft(), panel_->picture);
    return true;
}

TextBoxWidget::~TextBoxWidget() {
    if (resting_) resumeBlinking();
}

void TextBoxWidget::setBlinkTimeout(std::chrono::milliseconds timeout) { g_blinkTimeout = timeout; }

void TextBoxWidget::setBoxText(const QString& text) {
    // QLineEdit would repaint the whole box; only the characters that changed and the caret's
    // two places are repainted here. Buys bytes to the X server and CPU per tick (bytes per
    // second, CPU per 60 s in `./dev bench`).
    // Hidden, or under other windows (the form's updates off): the box is painted whole when it
    // shows, so what changed need not be known.
    if (!isVisible() || !updatesEnabled()) return setText(text);
    const QString before = displayText();
    const int caretBefore = cursorPosition();
    const QRect caretRectBefore = cursorRect();
    const bool whole = hasSelectedText() || composing_;
    const bool held = testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, held);
    QRect changed = whole ? QRect() : changedRect(before, caretBefore, caretRectBefore);
    if (changed.isNull()) changed = rect();
    // Under a device-pixel ratio the glyphs are rasterised afresh, reaching up to a pixel further.
    else if (!qFuzzyCompare(devicePixelRatioF(), 1.0))
        changed.adjust(-1, -1, 1, 1);
    host_.repaint(this, changed);
}

QRect TextBoxWidget::lineArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
}

// Where the new text differs from the old on screen, or a null rectangle where only a whole
// repaint is sure: text that scrolls, runs right to left, is aligned otherwise or moves down.
QRect TextBoxWidget::changedRect(const QString& beforeText, int caretBefore, const QRect& caretRectBefore) {
    const QString oldText = displayed(beforeText), newText = displayed(displayText());
    const Qt::Alignment shown = QStyle::visualAlignment(layoutDirection(), alignment());
    if (layoutDirection() != Qt::LeftToRight || !(shown & Qt::AlignLeft) || !placeholderText().isEmpty() ||
        echoMode() != Normal || !leftToRightOnly(oldText) || !leftToRightOnly(newText))
        return {};
    // The line laid out at the last change is the old one, unless the user edited it since.
    std::unique_ptr<EditLine> kept = std::move(line_);
    if (!kept || kept->text() != oldText) kept = std::make_unique<EditLine>(oldText, font());
    line_ = std::make_unique<EditLine>(newText, font());
    const EditLine &before = *kept, &after = *line_;
    // The line is centred on its text's ink, which glyphs of another face may make taller.
    if (!before.inkWithinLine() || !after.inkWithinLine()) return {};
    // The line edit scrolls text that does not fit, with a margin and the side bearings; an
    // em of slack leaves every case near the edge to a whole repaint.
    const QRect area = lineArea();
    const int room = area.width() - fontMetrics().height();
    if (before.width() + 1 > room || after.width() + 1 > room) return {};
    // Qt's caret rectangle starts 5 px left of the caret. The same origin from both carets
    // shows that the text did not scroll and that these lines are laid out as the box's own.
    const int caretAfter = cursorPosition();
    const QRect caretRectAfter = cursorRect();
    const int origin = caretRectAfter.x() + 5 - after.x(caretAfter);
    if (caretRectBefore.x() + 5 - before.x(caretBefore) != origin || caretRectBefore.y() != caretRectAfter.y())
        return {};

    // The characters that changed: all but a common start and a common end. The end stays in
    // place only where what replaced the middle is as wide as what it replaced.
    qsizetype start = 0;
    while (start < oldText.size() && start < newText.size() && oldText[start] == newText[start]) ++start;
    qsizetype end = 0;
    while (end < oldText.size() - start && end < newText.size() - start &&
           oldText[oldText.size() - 1 - end] == newText[newText.size() - 1 - end])
        ++end;
    // Cursor positions are whole characters (a surrogate pair, a cluster): step back to one.
    while (start > 0 && !before.isCursorStop(int(start))) --start;
    int oldEnd = int(oldText.size() - end), newEnd = int(newText.size() - end);
    if (before.x(oldEnd) != after.x(newEnd)) oldEnd = int(oldText.size()), newEnd = int(newText.size());
    QRect r;
    for (const auto& [line, stop] : {std::pair{&before, oldEnd}, std::pair{&after, newEnd}}) {
        if (stop <= start) continue;
        const std::optional<QRect> cells = line->cover(int(start), stop);
        if (!cells) return {};
        r |= *cells;
    }
    // Glyphs stand at fractional places, so a neighbour's smoothed edge may reach a pixel into
    // the changed cells: a pixel more on each side repaints it as a whole repaint would.
    r.adjust(-1, 0, 1, 0);
    r.translate(origin, caretRectAfter.y());
    // The caret where it was and where it is now, one cursor width and a pixel either side.
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    for (const QRect& c : {caretRectBefore, caretRectAfter})
        r |= QRect(c.x() + 5 - 1, c.y(), caretWidth + 2, c.height());
    return r & area;
}

bool TextBoxWidget::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn: inputSeen(); break;
        case QEvent::InputMethod:
            composing_ = !static_cast<QInputMethodEvent*>(e)->preeditString().isEmpty();
            inputSeen();
            break;
        case QEvent::FontChange: line_.reset(); break;
        case QEvent::FocusOut:
            rest_.stop();
            if (std::exchange(resting_, false)) resumeBlinking();
            break;
        default: break;
    }
    return QLineEdit::event(e);
}

// Costs a clock reading a key: the timer is not restarted, it looks at the time when it falls due.
void TextBoxWidget::inputSeen() {
    sinceInput_.start();
    if (std::exchange(resting_, false)) resumeBlinking();
    if (!rest_.isActive()) rest_.start(int(g_blinkTimeout.count()), Qt::PreciseTimer, this);
}

void TextBoxWidget::timerEvent(QTimerEvent* e) {
    if (e->timerId() != rest_.timerId()) return QLineEdit::timerEvent(e);
    const qint64 left = g_blinkTimeout.count() - sinceInput_.elapsed();
    if (left > 0) return rest_.start(int(left), Qt::PreciseTimer, this);
    rest_.stop();
    if (!hasFocus()) return;
    resting_ = true;
    stopBlinking();
}

}  // namespace forms::detail
