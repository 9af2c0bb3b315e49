// A label: its caption set and drawn on an em-high line, in a shorter form where it does not fit.
#include "label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

#include "controlcolours.h"
#include "form.h"
#include "layoutvalues.h"
#include "../text/fonts.h"
#include "../values/textlocale.h"

namespace forms::detail {

LabelWidget::LabelWidget(Host& host, const Control& c, QWidget* parent)
    : QLabel(parent), host_(host), autoSize_(c.autoSize), stored_(pixelRect(c)) {
    setObjectName(QString::fromUtf8(c.name));
    setTextFormat(Qt::PlainText);  // captions are shown as they are, never as markup
    setMargin(0);
    setIndent(0);
    const Qt::Alignment h = c.alignment == 2 ? Qt::AlignHCenter : (c.alignment == 1 ? Qt::AlignRight : Qt::AlignLeft);
    setAlignment(h | Qt::AlignTop);
    if (c.borderStyle == 1) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    }
    if (c.font.face) setFont(storedFont(c.font));
    line_ = std::make_unique<LabelText>(font());
    new ControlColours(c, colourBehind(host.layout(), c), this);
    setAutoFillBackground(c.backStyle != 0);
    setFocusPolicy(Qt::NoFocus);
    // A fixed size: a new caption then asks no layout of the form to run again.
    setFixedSize(pixelRect(c).size());
    move(pixelRect(c).topLeft());
    // An AutoSize label grows to the right within what holds it: the opaque or framed label
    // behind it that holds it whole, inside its frame, else the plain part of the form.
    const auto& controls = host.layout().controls;
    const auto self = std::find_if(controls.begin(), controls.end(), [&](const Control& o) { return &o == &c; });
    for (auto it = self == controls.end() ? self : self + 1; autoSize_ && it != controls.end(); ++it)
        if (it->kind == Kind::Label && (it->backStyle != 0 || it->borderStyle == 1) && contains(*it, c)) {
            regionRight_ = pixelRect(*it).right() + 1 - (it->borderStyle == 1 ? 1 : 0);
            break;
        }
    setCaption(QString::fromUtf8(c.caption));
}

// The first form of the caption's time or date that fits the label's region at every moment of
// its day, else the last (the shortest); -1 where the caption holds no time or date text.
int LabelWidget::chooseForm(const QString& text) {
    int last = -1;
    for (int form = 0;; ++form) {
        const std::optional<CaptionForm> f = captionForm(text, form);
        if (!f) break;
        last = form;
        bool fits = line_->setText(f->now) <= room();
        for (std::size_t i = 0; fits && i < f->day.size(); ++i) fits = line_->setText(f->day[i]) <= room();
        if (fits) break;
    }
    line_->setText(text);
    return last;
}

// The width the line may take from its left end: the label's own, or for an AutoSize label,
// up to the end of its region.
int LabelWidget::room() {
    if (!autoSize_) return contentsRect().width();
    if (regionRight_ < 0) {
        auto* form = dynamic_cast<const FormWidget*>(parentWidget());
        regionRight_ = form ? form->plainRight(stored_) : parentWidget()->width();
    }
    return regionRight_ - x() - 2 * frameWidth();
}

void LabelWidget::setCaption(const QString& text) {
    // QLabel would repaint its whole rectangle; only the glyphs that changed are repainted here.
    // Buys CPU per tick (CPU per 60 s in `./dev bench`).
    const bool held = testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, held);
    setLine(text);
    relayout(false);
}

void LabelWidget::setLine(const QString& text) {
    shown_ = text;
    const int width = line_->setText(text);
    // A time or date too wide for the label's region at some moment of the day is shown in the
    // first shorter form of the locale's that fits all day, chosen with the first such caption
    // and kept, so that the clock reads alike from hour to hour. A caption kept as written
    // costs one comparison once the form is chosen.
    if (form_ < 0) form_ = chooseForm(text);
    if (form_ > 0 || (form_ == 0 && width > room())) {
        for (std::optional<CaptionForm> f; (f = captionForm(text, form_));) {
            shown_ = f->now;
            if (line_->setText(shown_) <= room()) break;
            // Wider now than at any moment it was chosen for: the next form, if there is one.
            if (!captionForm(text, form_ + 1)) break;
            ++form_;
        }
    }
    // Glyphs of a fallback face may reach above or below the em line: the line goes down as far
    // as its top ink needs, and an AutoSize label grows by what reaches out.
    const auto [above, below] = line_->overhang();
    const int frame = 2 * frameWidth();
    drop_ =
        autoSize_ ? -above : std::clamp(-above, 0, std::max(0, contentsRect().height() - line_->cellHeight() - below));
    if (autoSize_) {
        // One line of text, top-left corner fixed; a resize repaints the label whole.
        const QSize fit(line_->advance() + frame, line_->cellHeight() - above + below + frame);
        if (fit != size()) setFixedSize(fit);
    }
}

QPoint LabelWidget::lineOrigin() const {
    const QRect box = contentsRect();
    const int room = box.width() - line_->advance();
    int x = box.left();
    if (alignment() & Qt::AlignHCenter)
        x += room / 2;
    else if (alignment() & Qt::AlignRight)
        x += room;
    return {x, box.top() + drop_};
}

void LabelWidget::relayout(bool repaintAll) {
    // Before the window is shown, and when all is repainted, what changed need not be known.
    QRect changed = line_->place(lineOrigin(), !repaintAll && isVisible());
    // Under a device-pixel ratio the glyphs are rasterised afresh, reaching up to a pixel further.
    if (!changed.isEmpty() && !qFuzzyCompare(devicePixelRatioF(), 1.0)) changed.adjust(-1, -1, 1, 1);
    if (repaintAll)
        update();
    else
        host_.repaint(this, changed);
}

void LabelWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (frameShape() != QFrame::NoFrame) drawFrame(&p);
    p.setPen(palette().color(foregroundRole()));
    // A whole repaint draws every glyph, and needs no glyph measured to know which.
    line_->draw(p, e->rect().contains(rect()) ? QRect() : e->rect());
}

void LabelWidget::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    relayout(false);
}

void LabelWidget::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() != QEvent::FontChange || !line_) return;
    line_ = std::make_unique<LabelText>(font());
    form_ = -1;
    setLine(text());
    relayout(true);
}

void LabelWidget::mousePressEvent(QMouseEvent* e) { tracker_.press(e); }

void LabelWidget::mouseReleaseEvent(QMouseEvent* e) {
    // The whole rectangle is the label's, transparent parts included: nothing falls through.
    if (tracker_.release(e, this) && onClick) host_.deliver(onClick);
}

}  // namespace forms::detail
