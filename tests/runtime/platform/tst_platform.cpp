// The runtime's platform room: what it reads of the window system.
#include <QTest>

#include "harness.h"
#include "runtime/src/platform/display.h"
#include "runtime/src/platform/x11.h"

using namespace forms;
using forms::testing::Harness;

namespace {}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    // Xwayland without the XWAYLAND extension is known by its outputs' names; other X servers'
    // outputs (Xvfb's "screen", a card's connectors) are not taken for it.
    void xwaylandByOutputNames_data() {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("xwayland");
        // clang-format off
        QTest::newRow("one Xwayland output") << QStringList{"XWAYLAND0"} << true;
        QTest::newRow("two Xwayland outputs") << QStringList{"XWAYLAND3", "XWAYLAND12"} << true;
        QTest::newRow("Xvfb") << QStringList{"screen"} << false;
        QTest::newRow("connectors") << QStringList{"HDMI-1", "DP-2"} << false;
        QTest::newRow("an Xwayland name among others") << QStringList{"eDP-1", "XWAYLAND0"} << false;
        QTest::newRow("no number") << QStringList{"XWAYLAND"} << false;
        QTest::newRow("lower case") << QStringList{"xwayland0"} << false;
        QTest::newRow("no outputs") << QStringList{} << false;
        // clang-format on
    }
    void xwaylandByOutputNames() {
        QFETCH(QStringList, outputs);
        QFETCH(bool, xwayland);
        QCOMPARE(detail::xwaylandOutputNames(outputs), xwayland);
    }

    // Shared memory with the X server for a sizable form stored large, whose every resize step
    // repaints all of it; a server-side pixmap for a small one, whose ticks repaint a label, and
    // for a form of a fixed size, however large.
    void sharedMemoryWhereRepaintsAreLarge_data() {
        QTest::addColumn<int>("borderStyle");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<bool>("shared");
        const QSize screen(3840 * 15, 2160 * 15), clock(4680, 3195);
        QTest::newRow("sizable, a screen's size") << 2 << screen << true;
        QTest::newRow("sizable, a clock's size") << 2 << clock << false;
        QTest::newRow("no border, a screen's size") << 0 << screen << false;
        QTest::newRow("fixed single, a screen's size") << 1 << screen << false;
        QTest::newRow("fixed dialog, a screen's size") << 3 << screen << false;
        QTest::newRow("fixed single, a clock's size") << 1 << clock << false;
    }
    void sharedMemoryWhereRepaintsAreLarge() {
        QFETCH(int, borderStyle);
        QFETCH(QSize, twips);
        QFETCH(bool, shared);
        const FormProps form{.borderStyle = borderStyle, .width = twips.width(), .height = twips.height()};
        QCOMPARE(detail::sharedMemoryPays(form), shared);
    }

    // Growing a sizable form in either direction never takes shared memory away.
    void sharedMemoryOnceLargeStaysWithLarger() {
        for (int height : {1500, 6000, 15000})
            for (int width = 750, before = 0; width <= 60000; width += 750) {
                const int now = detail::sharedMemoryPays({.borderStyle = 2, .width = width, .height = height});
                QVERIFY2(now >= before, qPrintable(QString("%1 x %2 twips").arg(width).arg(height)));
                const int taller = detail::sharedMemoryPays({.borderStyle = 2, .width = width, .height = 2 * height});
                QVERIFY2(taller >= now, qPrintable(QString("%1 x %2 twips").arg(width).arg(2 * height)));
                before = now;
            }
    }
};

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
