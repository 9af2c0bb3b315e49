// The runtime's lines on stderr: in the bytes of the locale's charset, never mojibake.
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "runtime/src/platform/stderr.h"

// Checks how text becomes bytes of a named charset, and which bytes the runtime then writes to
// file descriptor 2. The table test hands UTF-8 text and a codeset name straight to the
// conversion, so it needs no locale; the other test sets the process locale and catches a real
// write in a temporary file. Both compare hex dumps, so a failure shows bytes that may not be
// printable.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void inCharset_data() {
        QTest::addColumn<QByteArray>("codeset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 as it is") << QByteArray("UTF-8") << "font 隶书"
                                        << QByteArray("font \xe9\x9a\xb6\xe4\xb9\xa6");
        QTest::newRow("GB18030") << QByteArray("GB18030") << "font 隶书" << QByteArray("font \xc1\xa5\xca\xe9");
        QTest::newRow("Big5") << QByteArray("BIG5") << "時鐘" << QByteArray("\xae\xc9\xc4\xc1");
        // The fallback works character by character: 幼 has a Big5 code, a5 ae, while 圆 has none
        // and alone turns into <U+5706>.
        QTest::newRow("Big5 without a simplified form")
            << QByteArray("BIG5") << "幼圆" << QByteArray("\xa5\xae<U+5706>");
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << "é 隶" << QByteArray("\xe9 <U+96B6>");
        QTest::newRow("C") << QByteArray("ANSI_X3.4-1968") << "隶书 x" << QByteArray("<U+96B6><U+4E66> x");
        // Without a converter ASCII still passes as it is, so the message stays partly readable.
        QTest::newRow("a charset iconv does not know")
            << QByteArray("NO-SUCH-CHARSET") << "a隶" << QByteArray("a<U+96B6>");
    }
    void inCharset() {
        QFETCH(QByteArray, codeset);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::string out = forms::detail::inCharset(text.toStdString(), codeset.constData());
        QCOMPARE(QByteArray::fromStdString(out).toHex(' '), bytes.toHex(' '));
    }

    // Run under LC_ALL=zh_CN.GB18030 (a test of its own): what reaches fd 2, byte for byte.
    void writesInTheLocaleCharset() {
        if (qgetenv("LC_ALL") != "zh_CN.GB18030") QSKIP("runs under LC_ALL=zh_CN.GB18030");
        if (!std::setlocale(LC_ALL, "")) QFAIL("the locale zh_CN.GB18030 is not installed (./dev setup makes it)");
        char path[] = "/tmp/tst_messages.XXXXXX";
        const int file = ::mkstemp(path);
        QVERIFY(file >= 0);
        // Text still buffered in stderr would otherwise land in the file once descriptor 2 points
        // there.
        std::fflush(stderr);
        // Descriptor 2 is restored before the checks, because a failing one returns from the
        // function at once and its report needs the real stderr.
        const int saved = ::dup(2);
        ::dup2(file, 2);
        forms::detail::writeLine("panelclock", "font 隶书 is not installed; using AR PL UMing CN");
        ::dup2(saved, 2);
        ::close(saved);
        QByteArray written(256, '\0');
        // The write moved the offset that both descriptors share to the end, so a plain read would
        // return nothing; pread starts at 0.
        const ssize_t n = ::pread(file, written.data(), written.size(), 0);
        ::close(file);
        ::unlink(path);
        QVERIFY(n > 0);
        written.resize(n);
        QCOMPARE(written.toHex(' '),
                 QByteArray("panelclock: font \xc1\xa5\xca\xe9 is not installed; using AR PL UMing CN\n").toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
