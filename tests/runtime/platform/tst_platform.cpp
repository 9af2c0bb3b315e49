// The runtime's platform room: what it reads of the window system.
#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <QElapsedTimer>

#include <cmath>
#include <functional>

#include "harness.h"
#include "../runtime/src/forms/timer.h"
#include "../runtime/src/forms/widgets.h"
#include "../runtime/src/platform/platform.h"
#include "../runtime/src/text/face.h"
#include "../runtime/src/text/fonts.h"
#include "../runtime/src/text/line.h"
#include "../runtime/src/values/cadence.h"
#include "../runtime/src/values/colours.h"
#include "../runtime/src/values/units.h"

using namespace forms;
using forms::testing::Harness;
Q_DECLARE_METATYPE(forms::Rgb)
using Call = std::function<void()>;
using Convert = std::function<std::string()>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Convert)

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
};

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
