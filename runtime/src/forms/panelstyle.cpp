// The style a text box is given: the application's, but for the panel the box keeps a picture of.
#include "panelstyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace forms::detail {
namespace {

// The application's style in all but one thing: a text box's panel. QLineEdit asks the style
// for the whole panel at each paint, however small the repaint: under Fusion an antialiased
// rounded frame stroked afresh. A repaint that lies inside the box's contents takes the panel
// from a picture the box keeps instead: 27 k of a tick's 220 k instructions become 2.5 k
// (callgrind over focus-away ticks; timer's CPU per 60 s in `./dev bench` moves by a few per
// cent). Every call goes to the application's style of the moment, so a new one is followed.
//
// Not a QProxyStyle, though that would forward for us: a proxy made without a base makes a
// style of its own once (the style factory's default), a second object beside the application's
// that a later QApplication::setStyle never reaches, and one handed the application's style
// takes it over (a proxy owns its base). Each call here goes to QApplication::style() as it is.
class PanelStyle final : public QStyle {
public:
    static PanelStyle* instance() {
        static QPointer<PanelStyle> style;
        if (!style) style = new PanelStyle(qApp);
        return style;
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe == PE_PanelLineEdit)
            if (const auto* box = dynamic_cast<const PanelKeeper*>(w); box && box->drawKeptPanel(opt, p)) return;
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

QStyle* panelStyle() { return PanelStyle::instance(); }

}  // namespace forms::detail
