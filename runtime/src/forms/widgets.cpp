// The form's window and its controls.
#include "widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <sys/mman.h>

#include "images.h"
#include "../text/fonts.h"
#include "../values/colours.h"
#include "../values/services_impl.h"
#include "../values/units.h"

namespace forms::detail {
namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QRect pixelRect(const Control& c) {
    return {twipsToPixels(c.left), twipsToPixels(c.top), twipsToPixels(c.width), twipsToPixels(c.height)};
}

Rgb toRgb(const QColor& c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

bool contains(const Control& outer, const Control& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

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

FormWidget::FormWidget(Host& host, const FormProps& props) : host_(host) {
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
        picture_ = QPixmap::fromImage(readImage(readResource(props.picture)));
        if (picture_.isNull()) throw RuntimeError{std::string("the picture ") + props.picture + " cannot be loaded"};
    }
    if (props.icon) {
        QIcon icon;
        for (const QImage& img : readIconImages(readResource(props.icon))) icon.addPixmap(QPixmap::fromImage(img));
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

namespace {
// A transparent layer is all zero bits, and so are pages fresh from the kernel: a layer mapped
// anew costs nothing until drawn on, whatever the window's size, and holds only the pages its
// marks touched. A tick's cost stays its burst's at any size (bench/burstpane/onx.sh, a burst
// tick at 518x406 and at 3800x2100); the heap would hand out a used block, to be cleared whole.
struct Mapping {
    void* bits;
    size_t bytes;
};

QImage mappedLayer(QSize pixels) {
    const qsizetype stride = qsizetype(pixels.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(std::max(pixels.height(), 0));
    if (bytes == 0) return {};
    void* bits = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bits == MAP_FAILED) return {};
    auto* mapping = new Mapping{bits, bytes};
    return QImage(
        static_cast<uchar*>(bits), pixels.width(), pixels.height(), stride, QImage::Format_ARGB32_Premultiplied,
        [](void* m) {
            ::munmap(static_cast<Mapping*>(m)->bits, static_cast<Mapping*>(m)->bytes);
            delete static_cast<Mapping*>(m);
        },
        mapping);
}
}  // namespace

void FormWidget::newMarks() {
    const qreal dpr = devicePixelRatioF();
    // Nothing drawn beyond the screen can be seen: a window made larger keeps a layer no larger.
    QSize area = size();
    if (const QScreen* s = screen()) area = area.boundedTo(s->size());
    marks_ = mappedLayer(area * dpr);
    if (marks_.isNull()) {
        // Drawing is skipped until the next resize; the rest of the form goes on as before.
        if (!marksFailed_ && !marksWarned_)
            qWarning("%s: no memory for a drawing layer of %d x %d pixels; drawing is skipped",
                     qPrintable(QCoreApplication::applicationName()), area.width(), area.height());
        marksFailed_ = marksWarned_ = true;
        return;
    }
    marks_.setDevicePixelRatio(dpr);
}

void FormWidget::draw(const DrawCall& call) {
    host_.drawn(call);
    if (!painter_) {
        if (marksFailed_) return;
        if (marks_.isNull() || !qFuzzyCompare(marks_.devicePixelRatio(), devicePixelRatioF())) newMarks();
        if (marks_.isNull()) return;
        painter_.emplace(&marks_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    painter_->setPen(QPen(toQColor(call.colour), 1.0));
    // Pixel centres: a mark at twip x lies in pixel floor(x / 15).
    const QPoint pixel(int(std::floor(twipsToPixelsF(call.x))), int(std::floor(twipsToPixelsF(call.y))));
    const QPointF centre = QPointF(pixel) + QPointF(0.5, 0.5);
    const double r = twipsToPixelsF(call.radius);
    // An aliased point is filled in the pixel whose corner is nearest to it, so a point goes in by
    // that corner; circles stay centred on the pixel's middle, which keeps them symmetric about it.
    if (call.shape == DrawCall::Point || r < 0.5)
        painter_->drawPoint(pixel);
    else
        painter_->drawEllipse(centre, r, r);
    const int reach = int(std::ceil(r)) + 2;
    dirty_ |= QRect(centre.toPoint(), QSize()).adjusted(-reach, -reach, reach, reach);
}

void FormWidget::flushMarks() {
    painter_.reset();
    host_.repaint(this, dirty_);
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
    if (tracker_.release(e, this) && onClick) host_.deliver(onClick);
}

// ---- Label -----------------------------------------------------------------------------------

LabelWidget::LabelWidget(Host& host, const Control& c, QWidget* parent)
    : QLabel(parent), host_(host), autoSize_(c.autoSize) {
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
    setCaption(QString::fromUtf8(c.caption));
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
    line_->setText(text);
    if (autoSize_) {
        // One line of text, top-left corner fixed; a resize repaints the label whole.
        const int frame = 2 * frameWidth();
        const QSize fit(line_->advance() + frame, line_->cellHeight() + frame);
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
    return {x, box.top()};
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
    setLine(text());
    relayout(true);
}

void LabelWidget::mousePressEvent(QMouseEvent* e) { tracker_.press(e); }

void LabelWidget::mouseReleaseEvent(QMouseEvent* e) {
    // The whole rectangle is the label's, transparent parts included: nothing falls through.
    if (tracker_.release(e, this) && onClick) host_.deliver(onClick);
}

// ---- Button and text box ---------------------------------------------------------------------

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

TextBoxWidget::TextBoxWidget(const Control& c, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QString::fromUtf8(c.name));
    if (c.font.face) setFont(storedFont(c.font));
    new ControlColours(c, c.backColor, this);
    setGeometry(pixelRect(c));
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(c.enabled);
    setText(QString::fromUtf8(c.caption));
}

}  // namespace forms::detail
