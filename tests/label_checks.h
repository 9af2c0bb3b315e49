// Checks the form tests share on how labels set and draw their text: ink inside the rectangle,
// and what partial repaints leave on screen.
#pragma once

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
#include "../src/widgets.h"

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

/// What one tick repaints: each widget's repainted region, by widget name.
inline std::map<QString, QRegion> repaintedByTick(forms::testing::Harness& h, const char* timer) {
    settle();
    PaintLog log(h.window());
    h.tickSecond(timer);
    settle();
    return log.painted;
}

/// The size of one line as the layouts' faces set it. Wide: ASCII half an em, everything else a
/// whole em; in bold each character a pixel wider for every 48 px of em or part of it. High:
/// the faces' 256-unit em splits 220 above the baseline and 36 below, each part rounded to the
/// pixel on its own, halves up.
inline QSize storedLineSize(const QString& text, int em, bool bold) {
    int width = 0;
    for (char32_t c : text.toUcs4()) width += (c < 0x80 ? em / 2 : em) + (bold ? (em + 47) / 48 : 0);
    return {width, int(std::floor(em * 220 / 256.0 + 0.5) + std::floor(em * 36 / 256.0 + 0.5))};
}

/// An AutoSize label's size is the size stored in its layout, to the pixel.
inline void verifyStoredSize(const QWidget* label, QSize stored) { QCOMPARE(label->size(), stored); }

}  // namespace label_checks
