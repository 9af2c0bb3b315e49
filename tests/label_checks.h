// Checks the form tests share on how labels set and draw their text: ink inside the rectangle,
// what partial repaints leave on screen, sizes, and text readable whatever the palette.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QBackingStore>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <map>

#include "harness.h"
#include "runtime/src/values/colours.h"
#include "runtime/src/forms/label.h"

namespace label_checks {

using forms::detail::LabelWidget;

/// Where a label's text leaves ink when drawn with no clip at all, in the label's coordinates.
/// Ink is a pixel at least a quarter covered: the antialiased fringe of an outline glyph spills
/// fainter pixels up to a row further at small sizes.
inline QRect unclippedInk(const LabelWidget& l) {
    const int margin = 2 * l.line().em() + 8;
    QImage img(l.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(margin, margin);
        p.setPen(Qt::black);
        l.line().draw(p, QRect(-margin, -margin, img.width(), img.height()));
    }
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= 64)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(-margin, -margin);
}

/// Every label of the form has all the ink of its present text inside its rectangle.
inline void verifyInkInside(forms::testing::Harness& h) {
    for (QLabel* q : h.window()->findChildren<QLabel*>()) {
        const auto* l = dynamic_cast<const LabelWidget*>(q);
        QVERIFY(l);
        const QRect ink = unclippedInk(*l);
        const QString what = QStringLiteral("%1 \"%2\": ink (%3,%4 %5x%6) in %7x%8")
                                 .arg(l->objectName(), l->text())
                                 .arg(ink.x())
                                 .arg(ink.y())
                                 .arg(ink.width())
                                 .arg(ink.height())
                                 .arg(l->width())
                                 .arg(l->height());
        QVERIFY2(l->text().isEmpty() || !ink.isEmpty(), qPrintable(what));
        QVERIFY2(l->rect().contains(ink), qPrintable(what));
    }
}

/// The paint events a form's widgets receive, by widget name.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    std::map<QString, QRegion> painted;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted[o->objectName()] += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

/// What the window shows: the backing store as the repaints so far have composed it.
inline QImage shown(QWidget* window) {
    QPaintDevice* store = window->backingStore() ? window->backingStore()->paintDevice() : nullptr;
    if (!store || store->devType() != QInternal::Image) return {};
    QImage image = static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

/// The same state painted afresh, every widget whole.
inline QImage repaintedWhole(QWidget* window) {
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

/// Lets the pending repaints of the form reach its backing store.
inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

/// The first frame, then each frame after a tick one second on, is what painting the whole
/// window afresh gives: repainting only what changed leaves nothing stale.
inline void verifyFramesMatchWholeRepaint(forms::testing::Harness& h, const char* timer, int ticks) {
    settle();
    QVERIFY2(!shown(h.window()).isNull(), "the backing store is an image");
    QCOMPARE(shown(h.window()), repaintedWhole(h.window()));
    for (int i = 0; i < ticks; ++i) {
        PaintLog log(h.window());
        h.tickSecond(timer);
        settle();
        QVERIFY2(!log.painted.empty(), "a tick repaints something");
        QCOMPARE(shown(h.window()), repaintedWhole(h.window()));
    }
}

/// Wholly covered, the window paints nothing while its ticks go on (and beep, where they do);
/// uncovered, it shows what painting the whole window afresh gives, the time moved on included.
inline void verifyCoveredPaintsNothingUntilUncovered(forms::testing::Harness& h, const char* timer, int beepsPerTick) {
    settle();
    h.session().setObscured(true);
    PaintLog log(h.window());
    const int beeps = h.beeps.count;
    for (int i = 0; i < 3; ++i) {
        h.tickSecond(timer);
        settle();
    }
    const QString first = log.painted.empty() ? QString() : log.painted.begin()->first;
    QVERIFY2(log.painted.empty(), qPrintable(first + " was painted while covered"));
    QCOMPARE(h.beeps.count, beeps + 3 * beepsPerTick);
    QVERIFY2(shown(h.window()) != repaintedWhole(h.window()), "what was shown is three seconds old");
    h.session().setObscured(false);
    settle();
    QVERIFY2(log.painted.count(h.window()->objectName()), "the form is repainted once uncovered");
    QCOMPARE(shown(h.window()), repaintedWhole(h.window()));
    // And the ticks after it repaint as before.
    verifyFramesMatchWholeRepaint(h, timer, 2);
}

/// What one tick repaints: each widget's repainted region, by widget name.
inline std::map<QString, QRegion> repaintedByTick(forms::testing::Harness& h, const char* timer) {
    settle();
    PaintLog log(h.window());
    h.tickSecond(timer);
    settle();
    return log.painted;
}

/// An AutoSize label's size is the size stored in its layout, to the pixel.
inline void verifyStoredSize(const QWidget* label, QSize stored) { QCOMPARE(label->size(), stored); }

/// A dark desktop's palette: light text on dark faces, as a dark theme gives it.
inline QPalette darkPalette() {
    const QColor face(53, 53, 53), text(240, 240, 240);
    QPalette p(text, face, face.lighter(150), face.darker(150), face.darker(120), text, Qt::white, QColor(42, 42, 42),
               face);
    p.setColor(QPalette::ButtonText, text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return p;
}

/// Rows of the palette a form is built under and the palette it then runs under.
inline void addPaletteRows() {
    QTest::addColumn<QPalette>("before");
    QTest::addColumn<QPalette>("after");
    const QPalette light = QApplication::palette(), dark = darkPalette();
    QTest::newRow("dark from the start") << dark << dark;
    QTest::newRow("dark once shown") << light << dark;
    QTest::newRow("light again after dark") << dark << light;
}

/// Puts the application's palette back as it was.
class PaletteKept {
public:
    ~PaletteKept() { QApplication::setPalette(saved_); }

private:
    QPalette saved_ = QApplication::palette();
};

inline forms::Rgb rgbOf(const QColor& c) {
    return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

inline double contrast(const QColor& a, const QColor& b) { return forms::detail::contrastRatio(rgbOf(a), rgbOf(b)); }

/// The colour seen most often in a part of an image.
inline QColor commonest(const QImage& img, QRect r) {
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[img.pixel(x, y)];
    return QColor(
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
}

/// The most a pixel of an image stands out from a colour, as a contrast ratio.
inline double mostContrast(const QImage& img, QRect r, const QColor& back) {
    double most = 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) most = std::max(most, contrast(img.pixelColor(x, y), back));
    return most;
}

/// Every label's, button's and text box's text can be read. A text colour the layout gives is
/// drawn as given; one left to the platform is the platform's wherever that contrasts with what
/// is drawn behind it (WCAG 2 ratio 4.5 or more), and in any case is drawn with that contrast,
/// as the rendered pixels show.
inline void verifyTextReadable(forms::testing::Harness& h, const forms::Layout& layout) {
    settle();
    const QImage shot = h.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const forms::Control& c : layout.controls) {
        if (c.kind == forms::Kind::Timer) continue;
        QWidget* w = h.widget(c.name);
        QVERIFY2(w, c.name);
        const QRect r = w->geometry();
        QColor text, platform, back;
        double inkContrast = 0;
        if (auto* l = dynamic_cast<LabelWidget*>(w)) {
            // The label's pen; its ink drawn alone over what the window shows behind it, so that
            // no picture behind a transparent label stands in for text.
            QVERIFY2(!l->text().isEmpty(), c.name);
            text = l->palette().color(l->foregroundRole());
            platform = QApplication::palette(l).color(QPalette::WindowText);
            back = commonest(shot, r.adjusted(1, 1, -1, -1));
            QImage alone(l->size(), QImage::Format_RGB32);
            alone.fill(back);
            l->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
            inkContrast = mostContrast(alone, alone.rect(), back);
        } else {
            // The style draws the face and the text: the face is taken beside the centred text,
            // the ink is the pixel inside the rim that stands out most from it.
            const QPalette::ColorRole role = c.kind == forms::Kind::TextBox ? QPalette::Text : QPalette::ButtonText;
            text = w->palette().color(role);
            platform = QApplication::palette(w).color(role);
            const QRect inside = r.adjusted(3, 3, -3, -3);
            back = shot.pixelColor(inside.left(), inside.center().y());
            inkContrast = mostContrast(shot, inside, back);
        }
        const QString what = QStringLiteral("%1: text %2 on %3, %4:1 drawn, %5:1 in the pixels; platform text %6")
                                 .arg(c.name, text.name(), back.name())
                                 .arg(contrast(text, back), 0, 'f', 2)
                                 .arg(inkContrast, 0, 'f', 2)
                                 .arg(platform.name());
        if (c.foreColor) {
            QVERIFY2(rgbOf(text) == *c.foreColor, qPrintable(what));
            continue;
        }
        // Nothing of the layout's behind it: the palette decides both.
        const bool platformBack = !c.backColor && (c.kind != forms::Kind::Label || !layout.form.backColor);
        if (platformBack) QVERIFY2(text == platform, qPrintable(what));
        QVERIFY2(contrast(text, back) >= forms::detail::kReadableContrast, qPrintable(what));
        QVERIFY2(inkContrast >= forms::detail::kReadableContrast, qPrintable(what));
        if (contrast(platform, back) >= forms::detail::kReadableContrast) QVERIFY2(text == platform, qPrintable(what));
    }
}

/// The form built under the row's first palette, filled by `fill` (a tick, a press) and then run
/// under its second: every text stays readable.
template <typename Fill>
void verifyReadableAcrossPalettes(const forms::Program& program, Fill fill) {
    QFETCH(QPalette, before);
    QFETCH(QPalette, after);
    const PaletteKept kept;
    QApplication::setPalette(before);
    forms::testing::Harness h(program, {{2029, 8, 5}, {21, 45, 38}});
    fill(h);
    QApplication::setPalette(after);
    verifyTextReadable(h, program.layout);
}

}  // namespace label_checks
