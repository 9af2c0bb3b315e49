// The form's window and its controls.
#include "widgets.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QExposeEvent>

#include "fonts.h"
#include "services_impl.h"
#include "session.h"
#include "units.h"

namespace forms::detail {
namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QRect pixelRect(const Control& c) {
    return {twipsToPixels(c.left), twipsToPixels(c.top), twipsToPixels(c.width), twipsToPixels(c.height)};
}

void applyColours(QWidget* w, const Control& c) {
    QPalette pal = w->palette();
    if (c.foreColor) {
        pal.setColor(QPalette::WindowText, toQColor(*c.foreColor));
        pal.setColor(QPalette::ButtonText, toQColor(*c.foreColor));
        pal.setColor(QPalette::Text, toQColor(*c.foreColor));
    }
    if (c.backColor) {
        pal.setColor(QPalette::Window, toQColor(*c.backColor));
        pal.setColor(QPalette::Button, toQColor(*c.backColor));
        pal.setColor(QPalette::Base, toQColor(*c.backColor));
    }
    w->setPalette(pal);
}

}  // namespace

void ClickTracker::press(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

bool ClickTracker::release(QMouseEvent* e, const QWidget* w) {
    e->accept();
    if (e->button() != Qt::LeftButton || !pressed_) return false;
    pressed_ = false;
    return w->rect().contains(e->position().toPoint());
}

// ---- Form ------------------------------------------------------------------------------------

FormWidget::FormWidget(Session& session, const FormProps& props) : session_(session) {
    setObjectName(QString::fromUtf8(props.name));
    setWindowTitle(QString::fromUtf8(props.caption));
    Qt::WindowFlags flags = Qt::Window;
    if (props.borderStyle == 0) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    const QSize client(twipsToPixels(props.width), twipsToPixels(props.height));
    if (props.borderStyle == 0 || props.borderStyle == 1 || props.borderStyle == 3)
        setFixedSize(client);
    else
        resize(client);
    if (props.backColor) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, toQColor(*props.backColor));
        setPalette(pal);
    }
    setAutoFillBackground(true);
    if (props.picture) {
        picture_ = QPixmap(QString::fromUtf8(props.picture));
        if (picture_.isNull()) throw RuntimeError{std::string("the picture ") + props.picture + " cannot be loaded"};
    }
    if (props.icon) {
        const QIcon icon(QString::fromUtf8(props.icon));
        if (icon.isNull()) throw RuntimeError{std::string("the icon ") + props.icon + " cannot be loaded"};
        setWindowIcon(icon);
    }
}

float FormWidget::outerWidthTwips() const { return float(pixelsToTwips(frameGeometry().width())); }
float FormWidget::outerHeightTwips() const { return float(pixelsToTwips(frameGeometry().height())); }

void FormWidget::clearMarks() {
    // Dropped, not blanked: a form that never draws keeps no layer at all.
    painter_.reset();
    marks_ = QImage();
    marksFailed_ = false;  // a new size may fit
}

void FormWidget::newMarks() {
    const qreal dpr = devicePixelRatioF();
    // Nothing drawn beyond the screen can be seen: a window made larger keeps a layer no larger.
    QSize area = size();
    if (const QScreen* s = screen()) area = area.boundedTo(s->size());
    marks_ = QImage(area * dpr, QImage::Format_ARGB32_Premultiplied);
    if (marks_.isNull()) {
        // Drawing is skipped until the next resize; the rest of the form goes on as before.
        if (!marksFailed_ && !marksWarned_)
            qWarning("%s: no memory for a drawing layer of %d x %d pixels; drawing is skipped",
                     qPrintable(QCoreApplication::applicationName()), area.width(), area.height());
        marksFailed_ = marksWarned_ = true;
        return;
    }
    marks_.setDevicePixelRatio(dpr);
    marks_.fill(Qt::transparent);
}

void FormWidget::draw(const DrawCall& call) {
    if (session_.options().onDraw) session_.options().onDraw(call);
    if (!painter_) {
        if (marksFailed_) return;
        if (marks_.isNull() || !qFuzzyCompare(marks_.devicePixelRatio(), devicePixelRatioF())) newMarks();
        if (marks_.isNull()) return;
        painter_.emplace(&marks_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    painter_->setPen(QPen(toQColor(call.colour), 1.0));
    // Pixel centres: a mark at twip x lies in pixel floor(x / 15).
    const QPointF centre(std::floor(twipsToPixelsF(call.x)) + 0.5, std::floor(twipsToPixelsF(call.y)) + 0.5);
    const double r = twipsToPixelsF(call.radius);
    if (call.shape == DrawCall::Point || r < 0.5)
        painter_->drawPoint(centre);
    else
        painter_->drawEllipse(centre, r, r);
    const int reach = int(std::ceil(r)) + 2;
    dirty_ |= QRect(centre.toPoint(), QSize()).adjusted(-reach, -reach, reach, reach);
}

void FormWidget::flushMarks() {
    painter_.reset();
    if (!dirty_.isEmpty()) update(dirty_);
    dirty_ = {};
}

void FormWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
    if (!marks_.isNull()) p.drawImage(0, 0, marks_);
}

void FormWidget::resizeEvent(QResizeEvent* e) {
    clearMarks();
    resized_ = true;
    QWidget::resizeEvent(e);
}

void FormWidget::showEvent(QShowEvent* e) {
    clearMarks();  // shown again after being hidden or minimised: the window system repaints all
    if (QWindow* w = windowHandle()) w->installEventFilter(this);  // once: a filter is kept only once
    QWidget::showEvent(e);
}

bool FormWidget::eventFilter(QObject* watched, QEvent* e) {
    // Qt answers an exposure from its own copy of the window; marks are not kept that way, so
    // the part the window system uncovered loses them, as a repaint would. The exposure that
    // follows a resize is left alone: the resize has wiped every mark already.
    if (e->type() == QEvent::Expose && watched == windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent*>(e)->region();
        QT_WARNING_POP
        if (resized_) {
            resized_ = false;
        } else if (!exposed.isEmpty() && !marks_.isNull()) {
            flushMarks();
            QPainter p(&marks_);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QRect& r : exposed) p.fillRect(r, Qt::transparent);
            update(exposed);
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FormWidget::mousePressEvent(QMouseEvent* e) { tracker_.press(e); }

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (tracker_.release(e, this) && onClick) session_.deliver(onClick);
}

// ---- Label -----------------------------------------------------------------------------------

LabelWidget::LabelWidget(Session& session, const Control& c, QWidget* parent)
    : QLabel(parent), session_(session), autoSize_(c.autoSize) {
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
    applyColours(this, c);
    setAutoFillBackground(c.backStyle != 0);
    setFocusPolicy(Qt::NoFocus);
    // A fixed size: a new caption then asks no layout of the form to run again.
    setFixedSize(pixelRect(c).size());
    move(pixelRect(c).topLeft());
    setCaption(QString::fromUtf8(c.caption));
}

void LabelWidget::setCaption(const QString& text) {
    // QLabel would repaint its whole rectangle; only the glyphs that changed are repainted here.
    const bool held = testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, held);
    line_->setText(text);
    if (autoSize_) {
        // One line of text, top-left corner fixed; a resize repaints the label whole.
        const int frame = 2 * frameWidth();
        const QSize fit(line_->advance() + frame, line_->em() + frame);
        if (fit != size()) setFixedSize(fit);
    }
    relayout(false);
}

QPoint LabelWidget::lineOrigin() const {
    const QRect box = contentsRect();
    const int room = box.width() - line_->advance();
    int x = box.left();
    if (alignment() & Qt::AlignHCenter)
        x += room / 2;
    else if (alignment() & Qt::AlignRight)
        x += room;
    return {x, box.top()};
}

void LabelWidget::relayout(bool repaintAll) {
    QRect changed = line_->place(lineOrigin());
    // Under a device-pixel ratio the glyphs are rasterised afresh, reaching up to a pixel further.
    if (!qFuzzyCompare(devicePixelRatioF(), 1.0)) changed.adjust(-1, -1, 1, 1);
    if (repaintAll)
        update();
    else if (!changed.isEmpty())
        update(changed);
}

void LabelWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    drawFrame(&p);
    p.setPen(palette().color(foregroundRole()));
    line_->draw(p, e->rect());
}

void LabelWidget::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    relayout(false);
}

void LabelWidget::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() != QEvent::FontChange || !line_) return;
    line_ = std::make_unique<LabelText>(font());
    setCaption(text());
    relayout(true);
}

void LabelWidget::mousePressEvent(QMouseEvent* e) { tracker_.press(e); }

void LabelWidget::mouseReleaseEvent(QMouseEvent* e) {
    // The whole rectangle is the label's, transparent parts included: nothing falls through.
    if (tracker_.release(e, this) && onClick) session_.deliver(onClick);
}

// ---- Button and text box ---------------------------------------------------------------------

ButtonWidget::ButtonWidget(Session& session, const Control& c, QWidget* parent)
    : QPushButton(QString::fromUtf8(c.caption), parent) {
    setObjectName(QString::fromUtf8(c.name));
    if (c.font.face) setFont(storedFont(c.font));
    applyColours(this, c);
    setGeometry(pixelRect(c));
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(true);  // Enter presses the focused button, as Space does
    setEnabled(c.enabled);
    connect(this, &QPushButton::clicked, this, [this, &session] {
        if (onClick) session.deliver(onClick);
    });
}

TextBoxWidget::TextBoxWidget(const Control& c, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QString::fromUtf8(c.name));
    if (c.font.face) setFont(storedFont(c.font));
    applyColours(this, c);
    setGeometry(pixelRect(c));
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(c.enabled);
    setText(QString::fromUtf8(c.caption));
}

// ---- Timer -----------------------------------------------------------------------------------

TimerObject::TimerObject(Session& session, const Control& c)
    : session_(session), enabled_(c.enabled), interval_(c.interval) {
    setObjectName(QString::fromUtf8(c.name));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void TimerObject::arm() {
    armed_ = true;
    restart();
}

void TimerObject::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    restart();
}

void TimerObject::setInterval(int ms) {
    if (ms < 0 || ms > 65535) throw RuntimeError{"a timer interval must be 0 to 65535 milliseconds"};
    interval_ = ms;
    restart();
}

void TimerObject::restart() {
    timer_.stop();
    if (!armed_ || !enabled_ || interval_ == 0) return;
    cadence_ = Cadence{Cadence::Clock::now(), std::chrono::milliseconds(interval_), 0};
    scheduleNext();
}

void TimerObject::scheduleNext() {
    const auto now = Cadence::Clock::now();
    pending_ = cadence_.nextIndex(now);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(cadence_.dueTime(pending_) - now);
    timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void TimerObject::fire() {
    if (session_.ended() || !enabled_) return;
    timer_.stop();
    cadence_.last = std::max(pending_, cadence_.last + 1);
    if (tick) session_.deliver(tick);
    // A handler that switched the timer off and on again has already scheduled a fresh cadence.
    if (!session_.ended() && enabled_ && armed_ && !timer_.isActive()) scheduleNext();
}

}  // namespace forms::detail
