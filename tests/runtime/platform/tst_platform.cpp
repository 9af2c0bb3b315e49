// The runtime's platform room: what it reads of the window system and of the process's limits.
#include <QTest>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "runtime/src/platform/display.h"
#include "runtime/src/platform/resources.h"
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

    // Under a limit of address space a start goes on only with the room a first frame takes
    // (the heaviest program's measured 141 MB and a margin); otherwise one line says why.
    void roomToStart_data() {
        QTest::addColumn<long>("roomMb");  // over what is mapped now; negative: no limit
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("line");
        QTest::newRow("no limit") << -1L << true << "";
        QTest::newRow("400 MB to spare") << 400L << true << "";
        QTest::newRow("100 MB to spare") << 100L << false << "p: cannot start: out of memory (ulimit -v)\n";
    }
    void roomToStart() {
        QFETCH(long, roomMb);
        QFETCH(bool, starts);
        QFETCH(QString, line);
        int err[2];
        QVERIFY(::pipe(err) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {  // the limit is for this process alone
            ::dup2(err[1], 2);
            long pages = 0;
            FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%ld", &pages) != 1) ::_exit(3);
            std::fclose(statm);
            if (roomMb >= 0) {
                const rlim_t bytes = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t(roomMb) << 20);
                const rlimit limit{bytes, bytes};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
            }
            ::_exit(detail::roomToStart("p") ? 0 : 1);
        }
        ::close(err[1]);
        QByteArray said;
        char buf[256];
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
        ::close(err[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), starts ? 0 : 1);
        QCOMPARE(QString::fromUtf8(said), line);
    }
};

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
