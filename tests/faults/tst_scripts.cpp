// One clock's real form under the locale the environment names, at the times whose texts are
// longest: every character of every label drawn by a glyph of its own (no font's box for a
// missing one), and all ink inside the region the layout gives the text.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <map>

#include "../label_checks.h"
#include "harness.h"
#include "program.h"

using forms::detail::LabelWidget;
using forms::testing::Harness;

namespace {

// Where a label's line leaves ink, drawn alone, as a picture cut to the ink (fully transparent
// where there is none).
QImage inkPicture(const LabelWidget& l) {
    const int margin = 2 * l.line().em() + 8;
    QImage img(l.size() + QSize(2 * margin + l.line().advance(), 2 * margin), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(margin, margin);
        p.setPen(Qt::black);
        l.line().draw(p, QRect());
    }
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y))) ink |= QRect(x, y, 1, 1);
    return ink.isEmpty() ? QImage() : img.copy(ink);
}

// What a character no installed face has looks like in this label: the box a face draws for a
// glyph it lacks.
constexpr char32_t kUnassigned = 0x10FFFD;  // a private character of plane 16: no face has it

bool invisible(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format || QChar::category(c) == QChar::Other_Control;
}

// The region the layout gives a label's text: the part of the window it may draw in.
QRect regionOf(const Harness& h, const LabelWidget& l) {
#if defined(SCRIPTS_mouthclock)
    // The white page of the picture: the run of the back colour, on the label's rows, that the
    // label starts in.
    Q_UNUSED(h);
    const QImage frame(":/mouthclock/frame.bmp");
    const QRect r = l.geometry();
    int left = r.left(), right = r.left();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int a = r.left(), b = r.left();
        while (a > 0 && frame.pixel(a - 1, y) == qRgb(255, 255, 255)) --a;
        while (b + 1 < frame.width() && frame.pixel(b + 1, y) == qRgb(255, 255, 255)) ++b;
        left = y == r.top() ? a : std::max(left, a);
        right = y == r.top() ? b : std::min(right, b);
    }
    return QRect(QPoint(left, r.top()), QPoint(right, r.bottom()));
#elif defined(SCRIPTS_panelclock)
    // The panel, inside its border.
    Q_UNUSED(l);
    const QWidget* panel = h.widget("Label1");
    return panel->geometry().adjusted(1, 1, -1, -1);
#else
    Q_UNUSED(h);
    return l.geometry();  // its own box
#endif
}

void fill(Harness& h) {
#if defined(SCRIPTS_panelclock)
    h.click("Command1");
    h.click("Command2");
#endif
    h.tick(SCRIPTS_TIMER);
}

}  // namespace

class ScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void everyCharacterDrawnInsideItsRegion_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::newRow("09:05:07") << 9 << 5 << 7;
        QTest::newRow("11:59:59") << 11 << 59 << 59;
        // Every hour, with the minutes and seconds of the widest digits in most scripts.
        for (int hour = 0; hour < 24; ++hour)
            QTest::newRow(qPrintable(QStringLiteral("%1:58:48").arg(hour, 2, 10, QChar('0')))) << hour << 58 << 48;
    }

    void everyCharacterDrawnInsideItsRegion() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        Harness h(PROGRAM_NS::program, {{2029, 8, 5}, {hour, minute, second}});
        fill(h);
        label_checks::settle();
        for (QLabel* q : h.window()->findChildren<QLabel*>()) {
            auto* l = dynamic_cast<LabelWidget*>(q);
            QVERIFY(l);
            const QString text = l->text();
            if (text.isEmpty()) continue;
            // All ink inside the label (else its own edge cuts it) and inside its region.
            const QRect ink = label_checks::unclippedInk(*l);
            const QRect region = regionOf(h, *l);
            const QString what = QStringLiteral("%1 \"%2\": ink %3,%4 to %5,%6 in the window; region %7,%8 to %9,%10")
                                     .arg(l->objectName(), text)
                                     .arg(ink.translated(l->pos()).left())
                                     .arg(ink.translated(l->pos()).top())
                                     .arg(ink.translated(l->pos()).right())
                                     .arg(ink.translated(l->pos()).bottom())
                                     .arg(region.left())
                                     .arg(region.top())
                                     .arg(region.right())
                                     .arg(region.bottom());
            QVERIFY2(!ink.isEmpty(), qPrintable(what));
            QVERIFY2(l->rect().contains(ink), qPrintable(what));
            if (l->objectName() != "Label1") QVERIFY2(region.contains(ink.translated(l->pos())), qPrintable(what));
            // Each character drawn alone is not the box of a character no face has.
            const QString shown = l->shownText();
            l->setCaption(QString::fromUcs4(&kUnassigned, 1));
            const QImage box = inkPicture(*l);
            QVERIFY(!box.isNull());
            for (char32_t c : shown.toUcs4()) {
                if (invisible(c)) continue;
                l->setCaption(QString::fromUcs4(&c, 1));
                const QImage drawn = inkPicture(*l);
                const QString which = QStringLiteral("%1 \"%2\": U+%3 (%4)")
                                          .arg(l->objectName(), shown)
                                          .arg(uint(c), 4, 16, QChar('0'))
                                          .arg(QString::fromUcs4(&c, 1));
                QVERIFY2(!drawn.isNull(), qPrintable(which + " leaves no ink"));
                QVERIFY2(drawn != box, qPrintable(which + " is drawn as a box"));
            }
            l->setCaption(text);
        }
    }

    // Through a day, the clock keeps one form of its time: the one written where it fits at every
    // hour, else the same shorter one at every hour.
    void oneFormAllDay() {
        Harness h(PROGRAM_NS::program, {{2029, 8, 5}, {0, 58, 48}});
        fill(h);
        std::map<QString, QSet<bool>> written;  // by label: whether it showed the caption as written
        for (int hour = 0; hour < 24; ++hour) {
            h.clock.value = {{2029, 8, 5}, {hour, 58, 48}};
            h.tick(SCRIPTS_TIMER);
            for (QLabel* q : h.window()->findChildren<QLabel*>()) {
                const auto* l = dynamic_cast<const LabelWidget*>(q);
                QVERIFY(l);
                if (!l->text().isEmpty()) written[l->objectName()] << (l->shownText() == l->text());
            }
        }
        for (const auto& [name, kinds] : written) QVERIFY2(kinds.size() == 1, qPrintable(name + " changes its form"));
    }
};

QTEST_MAIN(ScriptsTest)
#include "tst_scripts.moc"
