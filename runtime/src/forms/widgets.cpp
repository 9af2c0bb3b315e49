// The form's window and its controls.
#include "widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sys/mman.h>
#include <utility>
#include <vector>

#include "images.h"
#include "../text/fonts.h"
#include "../values/colours.h"
#include "../values/errors.h"
#include "../values/textlocale.h"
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
    takeBackground();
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

int FormWidget::plainRight(const QRect& r) const {
    if (picture_.isNull()) return width();
    // Shares the pixmap's pixels under the raster backend: nothing is copied.
    const QImage image = picture_.toImage();
    const QRect rows = r.intersected(image.rect());
    if (rows.isEmpty()) return width();
    const QRgb plain = image.pixel(rows.topLeft());
    int right = width();
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        for (int x = rows.left(); x < std::min(right, image.width()); ++x)
            if (image.pixel(x, y) != plain) {
                right = x;
                break;
            }
    return std::max(right, r.right() + 1);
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

namespace {
// Sets n pixels from d on. `rep stos` writes whole cache lines without reading them first: a
// 3800x2100 fill takes 0.3 ms where Qt's vector loop takes 0.7 (both in the program's memory,
// one after the other).
void fillPixels(quint32* d, std::size_t n, quint32 pixel) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(pixel) : "memory");
#else
    std::fill_n(d, n, pixel);
#endif
}

bool whole(qreal v) { return v == std::floor(v); }

// Fills the region with an opaque colour straight in the image the painter paints on, where each
// of the form's pixels is a whole number of that image's pixels, square, and nothing is clipped
// or blended; false where the painter is to do it. The bits are the ones the painter would put
// there: an opaque colour in a 32-bit format.
bool fillInPlace(QPainter& p, const QRegion& region, const QColor& colour) {
    // A painter handed to render() may clip or blend.
    if (p.hasClipping() || p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto& image = *static_cast<QImage*>(device);
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform& t = p.deviceTransform();
    const qreal scale = t.m11();
    if (t.type() > QTransform::TxScale || t.m22() != scale || scale < 1 || !whole(scale) || !whole(t.dx()) ||
        !whole(t.dy()))
        return false;
    const int s = int(scale);
    const QPoint offset(int(t.dx()), int(t.dy()));
    const quint32 pixel = colour.rgba64().toArgb32();
    const qsizetype stride = image.bytesPerLine();
    uchar* const bits = image.bits();
    for (const QRect& r : region) {
        const QRect d = QRect(r.topLeft() * s + offset, r.size() * s) & image.rect();
        if (d.isEmpty()) continue;
        // Rows as wide as the image lie end to end: one run for all of them.
        if (d.width() == image.width() && stride == qsizetype(d.width()) * 4) {
            fillPixels(reinterpret_cast<quint32*>(bits + d.top() * stride), std::size_t(d.width()) * d.height(), pixel);
            continue;
        }
        for (int y = d.top(); y <= d.bottom(); ++y)
            fillPixels(reinterpret_cast<quint32*>(bits + y * stride) + d.left(), std::size_t(d.width()), pixel);
    }
    return true;
}
}  // namespace

// Qt fills a window's background before its paint event; where the colour is solid and opaque
// the form fills it in its paint event instead, in place (fillInPlace), the same pixels. That is
// the larger part of the program's share of a resize step at 3800x2100 (bench/burstpane/onx.sh,
// the program's CPU per step). Any other brush is Qt's to paint, as ever.
void FormWidget::takeBackground() {
    const QBrush& back = palette().brush(backgroundRole());
    setAttribute(Qt::WA_OpaquePaintEvent, back.style() == Qt::SolidPattern && back.isOpaque());
}

void FormWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) takeBackground();
    QWidget::changeEvent(e);
}

void FormWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // What Qt would have filled: the region less the opaque children, in the back colour.
        const QColor back = palette().color(backgroundRole());
        if (!fillInPlace(p, e->region(), back))
            for (const QRect& r : e->region()) p.fillRect(r, back);
    }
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

// ---- Button ----------------------------------------------------------------------------------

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

// ---- Text box ------------------------------------------------------------------------------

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

// The application's style in all but one thing: a text box's panel. QLineEdit asks the style
// for the whole panel at each paint, however small the repaint: under Fusion an antialiased
// rounded frame stroked afresh. A repaint that lies inside the box's contents takes the panel
// from a picture the box keeps instead: 27 k of a tick's 220 k instructions become 2.5 k
// (callgrind over focus-away ticks; timer's CPU per 60 s in `./dev bench` moves by a few per
// cent). Every call goes to the application's style of the moment, so a new one is followed.
class PanelStyle final : public QStyle {
public:
    static PanelStyle* instance() {
        static QPointer<PanelStyle> style;
        if (!style) style = new PanelStyle(qApp);
        return style;
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe == PE_PanelLineEdit)
            if (const auto* box = dynamic_cast<const TextBoxWidget*>(w); box && box->drawKeptPanel(opt, p)) return;
        app()->drawPrimitive(pe, opt, p, w);
    }
    void polish(QWidget* w) override { app()->polish(w); }
    void unpolish(QWidget* w) override { app()->unpolish(w); }
    void polish(QApplication* a) override { app()->polish(a); }
    void unpolish(QApplication* a) override { app()->unpolish(a); }
    void polish(QPalette& pal) override { app()->polish(pal); }
    QRect itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                       const QString& text) const override {
        return app()->itemTextRect(fm, r, flags, enabled, text);
    }
    QRect itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const override {
        return app()->itemPixmapRect(r, flags, pixmap);
    }
    void drawItemText(QPainter* p, const QRect& r, int flags, const QPalette& pal, bool enabled, const QString& text,
                      QPalette::ColorRole role) const override {
        app()->drawItemText(p, r, flags, pal, enabled, text, role);
    }
    void drawItemPixmap(QPainter* p, const QRect& r, int alignment, const QPixmap& pixmap) const override {
        app()->drawItemPixmap(p, r, alignment, pixmap);
    }
    QPalette standardPalette() const override { return app()->standardPalette(); }
    void drawControl(ControlElement e, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        app()->drawControl(e, opt, p, w);
    }
    QRect subElementRect(SubElement e, const QStyleOption* opt, const QWidget* w) const override {
        return app()->subElementRect(e, opt, w);
    }
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        app()->drawComplexControl(cc, opt, p, w);
    }
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                     const QWidget* w) const override {
        return app()->hitTestComplexControl(cc, opt, pt, w);
    }
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override {
        return app()->subControlRect(cc, opt, sc, w);
    }
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        return app()->pixelMetric(m, opt, w);
    }
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        return app()->sizeFromContents(ct, opt, size, w);
    }
    int styleHint(StyleHint h, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
        return app()->styleHint(h, opt, w, ret);
    }
    QPixmap standardPixmap(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override {
        return app()->standardPixmap(sp, opt, w);
    }
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override {
        return app()->standardIcon(sp, opt, w);
    }
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* opt) const override {
        return app()->generatedIconPixmap(mode, pixmap, opt);
    }
    int layoutSpacing(QSizePolicy::ControlType c1, QSizePolicy::ControlType c2, Qt::Orientation o,
                      const QStyleOption* opt, const QWidget* w) const override {
        return app()->layoutSpacing(c1, c2, o, opt, w);
    }

private:
    explicit PanelStyle(QObject* parent) { setParent(parent); }
    static QStyle* app() { return QApplication::style(); }
};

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
    setStyle(PanelStyle::instance());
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
