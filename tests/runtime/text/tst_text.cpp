// The runtime's label text: the em line, stored faces, fallback faces, shaping, glyph pictures.
#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTest>

#include <algorithm>
#include <memory>

#include "harness.h"
#include "runtime/src/forms/textbox.h"
#include "runtime/src/text/face.h"
#include "runtime/src/text/fonts.h"
#include "runtime/src/text/line.h"

using namespace forms;
using forms::testing::Harness;

namespace {

// How much ink a line of text lays down: the sum of its pixels' coverage.
double inkOf(const detail::LabelText& line) {
    QImage img(line.advance() + 2 * line.em(), 3 * line.em(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(line.em(), line.em());
        p.setPen(Qt::black);
        line.draw(p, img.rect().translated(-line.em(), -line.em()));
    }
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y)) / 255.0;
    return sum;
}

// The face a label sets a character in, opened as the label opens it: unhinted, unmerged.
std::unique_ptr<detail::TextFace> faceFor(const Font& stored, char32_t c) {
    const detail::LabelText line(detail::storedFont(stored));
    QFont font = detail::storedFont(stored);
    font.setFamilies({line.familyFor(c)});
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    return std::make_unique<detail::TextFace>(font, QRawFont::fromFont(font));
}

// The largest difference of any channel between two pictures of the same size, and how many
// pixels differ at all.
std::pair<int, int> difference(const QImage& a, const QImage& b) {
    int most = 0, pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                    std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
            most = std::max(most, d);
            pixels += d > 0;
        }
    }
    return {most, pixels};
}

// The space of the face a "family#index" glyph is of, named alike.
QString spaceOf(const QFont& font, const QString& glyph) {
    QFont f(font);
    f.setFamilies({glyph.section('#', 0, 0)});
    f.setStyleStrategy(QFont::NoFontMerging);
    const QList<quint32> space = QRawFont::fromFont(f).glyphIndexesForString(QStringLiteral(" "));
    return space.isEmpty() ? QString() : glyph.section('#', 0, 0) + '#' + QString::number(space[0]);
}

}  // namespace

class TextTest : public QObject {
    Q_OBJECT
private slots:
    // Every stored face of the font table: a line is one em high with the baseline at the em
    // ascent; ASCII is half an em; Han text takes simplified-Chinese faces; bold shows.
    void everyStoredFaceSetsLinesByTheEmRule_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");  // 72 points are drawn as outlines, smaller sizes from the glyph cache
        for (const char* face : {"宋体", "新宋体", "楷体_GB2312", "楷体", "幼圆", "隶书", "黑体"})
            for (int points : {36, 72}) QTest::addRow("%s %d pt", face, points) << face << points;
    }
    void everyStoredFaceSetsLinesByTheEmRule() {
        QFETCH(QString, face);
        QFETCH(int, points);
        const QByteArray name = face.toUtf8();
        const Font normal{.face = name.constData(), .points = double(points), .bold = false};
        Font bold = normal;
        bold.bold = true;
        detail::LabelText plain(detail::storedFont(normal)), heavy(detail::storedFont(bold));
        const int em = points * 4 / 3;
        QCOMPARE(plain.em(), em);
        QVERIFY2(plain.ascent() >= 0.84 * em && plain.ascent() <= 0.9 * em,
                 qPrintable(QString::number(plain.ascent())));
        QCOMPARE(plain.setText("25:09 Label"), 11 * em / 2);
        QCOMPARE(plain.setText("新年快乐：年"), 6 * em);
        const QString han = plain.familyFor(U'新');
        QVERIFY2(han.endsWith(" SC") || han.endsWith(" CN") || han.endsWith(" GB"), qPrintable(han));
        heavy.setText("新年快乐25");
        plain.setText("新年快乐25");
        heavy.place({});
        plain.place({});
        const double ratio = inkOf(heavy) / inkOf(plain);
        QVERIFY2(ratio > 1.15, qPrintable(QString("bold/normal ink %1 in %2").arg(ratio).arg(han)));
    }

    // A character the stored faces lack is drawn from the face Qt's own widgets fall back to for
    // it in the same font: the first that has it of those fontconfig ranks for its script.
    void fallbackFaceIsTheOneQtPicks_data() {
        QTest::addColumn<QString>("face");  // empty: the platform's default font, as the runtime sets it
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        // Persian and Arabic-Indic digits, an Arabic letter, Bengali, Thai, Myanmar, Devanagari
        // and Tamil digits and letters, Hebrew, Greek, Cyrillic, Hangul, kana; and one of a
        // private plane that no font has.
        const QString text = QStringLiteral("۵٥ص৫বนาฬ๕၅မ५क௫אΩЖ오あア\U0010FFFD");
        QTest::newRow("宋体 10.5 bold") << "宋体" << 10.5 << true << text;
        QTest::newRow("宋体 9") << "宋体" << 9.0 << false << text;
        QTest::newRow("幼圆 15") << "幼圆" << 15.0 << false << text;
        QTest::newRow("隶书 18 bold") << "隶书" << 18.0 << true << text;
        QTest::newRow("default 9") << QString() << 9.0 << false << text;
    }
    void fallbackFaceIsTheOneQtPicks() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        detail::installFonts();
        const QByteArray name = face.toUtf8();
        QFont font = QApplication::font();
        if (!face.isEmpty()) font = detail::storedFont({.face = name.constData(), .points = points, .bold = bold});
        const detail::LabelText line(font);
        const QString primary = line.familyFor(U'0');
        int fallen = 0;
        for (char32_t c : text.toUcs4()) {
            QTextLayout layout(QString::fromUcs4(&c, 1), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QVERIFY(runs.size() == 1);
            // Where no installed font has it, Qt draws its first face's missing glyph; the label
            // then names no face (and draws its box).
            const bool missing = runs[0].glyphIndexes().value(0) == 0;
            const QString qt = missing ? QString() : runs[0].rawFont().familyName();
            const QString ours = line.familyFor(c);
            QVERIFY2(
                ours == qt,
                qPrintable(QStringLiteral("U+%1: %2, Qt's widgets %3").arg(uint(c), 4, 16, QChar('0')).arg(ours, qt)));
            fallen += ours != primary;
        }
        // Most of them are not the stored faces' characters at all.
        QVERIFY2(fallen >= 12, qPrintable(QString::number(fallen)));
    }

    // Words of scripts whose letters join, stack or reorder are shaped as Qt's own widgets shape
    // them, in the same face: the same glyphs in the same order, left to right.
    void fallbackWordsShapedAsQtShapesThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ordered");
        QTest::newRow("Arabic, joined") << QStringLiteral("ساعة") << true;
        QTest::newRow("Persian, joined, digits") << QStringLiteral("ساعت ۹:۰۵") << true;
        QTest::newRow("Bengali, a conjunct and a vowel sign") << QStringLiteral("ঘণ্টা ক্ষি") << false;
        QTest::newRow("Thai, marks above and below") << QStringLiteral("นาฬิกา วินาที") << false;
        QTest::newRow("Myanmar, a reordered vowel and medials") << QStringLiteral("နာရီ မြန်မာ") << false;
        QTest::newRow("Devanagari, a reordered vowel") << QStringLiteral("घंटे कि") << false;
    }
    void fallbackWordsShapedAsQtShapesThem() {
        QFETCH(QString, text);
        QFETCH(bool, ordered);
        const QFont font = detail::storedFont({.face = "宋体", .points = 18, .bold = false});
        detail::LabelText line(font);
        line.setText(text);
        line.place({});
        QStringList ours;
        for (const auto& g : line.glyphs()) ours << QStringLiteral("%1#%2").arg(g.family).arg(g.index);
        // Qt's glyphs, taken left to right by their positions. Spaces are left out on both sides:
        // the stored face's (half-width here, as ASCII is) or the script's face's.
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::vector<std::pair<double, QString>> qt;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                qt.emplace_back(run.positions()[i].x(),
                                QStringLiteral("%1#%2").arg(run.rawFont().familyName()).arg(run.glyphIndexes()[i]));
        std::stable_sort(qt.begin(), qt.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList theirs;
        for (const auto& [x, g] : qt) theirs << g;
        const QString spaces = line.familyFor(U' ') + '#';
        const auto drawn = [&](QStringList glyphs) {
            glyphs.removeIf([&](const QString& g) { return g.startsWith(spaces) || g == spaceOf(font, g); });
            return glyphs;
        };
        QVERIFY(drawn(ours).size() >= 3);
        // The same glyphs (joined forms, conjuncts, vowels moved and marks chosen as HarfBuzz
        // shapes them); in the same order where marks do not overlap their bases.
        QStringList a = drawn(ours), b = drawn(theirs);
        if (ordered) QCOMPARE(a, b);
        a.sort();
        b.sort();
        QCOMPARE(a, b);
    }

    // A line's size, the same whatever face stands in: bold widens each character by em/48
    // rounded up, and the cell is a pixel taller than the em where the parts above and below the
    // baseline (220 and 36 of 256) both fall on a half pixel. The sizes are literal, as measured.
    void storedLineSizes_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("72 pt bold Han, kai")     << "楷体_GB2312" << 72.0 << true  << "新"     << QSize(98, 97);
        QTest::newRow("72 pt bold Han, round")   << "幼圆"        << 72.0 << true  << "乐"     << QSize(98, 97);
        QTest::newRow("72 pt Han")               << "宋体"        << 72.0 << false << "新"     << QSize(96, 97);
        QTest::newRow("48 pt bold Han")          << "新宋体"      << 48.0 << true  << "快"     << QSize(66, 64);
        QTest::newRow("36 pt bold, 48 px em")    << "宋体"        << 36.0 << true  << "新25"   << QSize(99, 48);
        QTest::newRow("24 pt bold, 32 px em")    << "宋体"        << 24.0 << true  << "12"     << QSize(34, 33);
        QTest::newRow("10.5 pt bold ASCII")      << "宋体"        << 10.5 << true  << "Label1" << QSize(48, 14);
        QTest::newRow("10.5 pt ASCII")           << "宋体"        << 10.5 << false << "Label1" << QSize(42, 14);
        QTest::newRow("15 pt bold, li")          << "隶书"        << 15.0 << true  << "年8"    << QSize(32, 20);
        // clang-format on
    }
    void storedLineSizes() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const QByteArray name = face.toUtf8();
        detail::LabelText line(detail::storedFont({.face = name.constData(), .points = points, .bold = bold}));
        QCOMPARE(QSize(line.setText(text), line.cellHeight()), size);
    }

    // A large glyph drawn from its picture lays down exactly what its outline drawn at the same
    // place does: where it is filled and stroked, the stroke covers the fill's antialiased edge,
    // so each pixel is blended once either way. Under a scale there is no picture: the outline.
    void largeGlyphPicturesMatchTheirOutlines_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("fore");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<double>("scale");
        const QColor none = Qt::transparent;
        // clang-format off
        QTest::newRow("96 px kai, emboldened")      << "楷体_GB2312" << 72.0 << true  << "新" << QColor(255, 255, 0)   << QColor(255, 128, 128) << 1.0;
        QTest::newRow("96 px kai, on nothing")      << "楷体_GB2312" << 72.0 << true  << "年" << QColor(0, 0, 255)     << none                  << 1.0;
        QTest::newRow("64 px kai, emboldened")      << "楷体"        << 48.0 << true  << "快" << QColor(0, 128, 0)     << QColor(255, 255, 192) << 1.0;
        QTest::newRow("96 px round, its own bold")  << "幼圆"        << 72.0 << true  << "乐" << QColor(255, 0, 255)   << QColor(0, 255, 0)     << 1.0;
        QTest::newRow("96 px song, on nothing")     << "宋体"        << 72.0 << true  << "8"  << QColor(0, 0, 255)     << none                  << 1.0;
        QTest::newRow("96 px song")                 << "宋体"        << 72.0 << false << "新" << QColor(0, 0, 0)       << QColor(212, 208, 200) << 1.0;
        QTest::newRow("96 px kai, scaled by 2")     << "楷体_GB2312" << 72.0 << true  << "新" << QColor(255, 255, 0)   << QColor(255, 128, 128) << 2.0;
        QTest::newRow("96 px round, scaled by 1.5") << "幼圆"        << 72.0 << true  << "乐" << QColor(255, 0, 255)   << QColor(0, 255, 0)     << 1.5;
        // clang-format on
    }
    void largeGlyphPicturesMatchTheirOutlines() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(QColor, fore);
        QFETCH(QColor, back);
        QFETCH(double, scale);
        const QByteArray name = face.toUtf8();
        const char32_t c = text.toUcs4().front();
        const auto textFace = faceFor({.face = name.constData(), .points = points, .bold = bold}, c);
        const QList<quint32> indexes = textFace->raw().glyphIndexesForString(text);
        const int em = int(points * 4 / 3);
        const QList<QPointF> pens{QPointF(em / 2, em * 3 / 2)};
        // Both drawn through a translation, the picture's way at whole pixels.
        const auto drawn = [&](bool outline) {
            QImage img(QSize(2 * em, 2 * em) * scale, QImage::Format_ARGB32_Premultiplied);
            img.fill(back);
            QPainter p(&img);
            p.scale(scale, scale);
            p.translate(7, -5);
            p.setPen(fore);
            if (outline)
                textFace->drawOutlines(p, indexes, pens);
            else
                textFace->draw(p, indexes, pens);
            return img;
        };
        // The first drawing is the outline's; the picture is made at the second.
        const QImage first = drawn(false);
        const std::size_t before = detail::TextFace::pictureBytes();
        const QImage picture = drawn(false);
        const bool kept = detail::TextFace::pictureBytes() > before + 1024;
        QCOMPARE(kept, scale == 1.0);
        const QImage outline = drawn(true);
        QCOMPARE(first, outline);
        const auto [largest, pixels] = difference(picture, outline);
        qInfo("largest difference %d, in %d pixels", largest, pixels);
        QVERIFY2(largest == 0, qPrintable(QString("largest difference %1, in %2 pixels").arg(largest).arg(pixels)));
        // The glyph is there, and a second drawing from the kept picture is the same.
        QImage empty(picture.size(), picture.format());
        empty.fill(back);
        QVERIFY(difference(picture, empty).second > em * em / 8);
        QCOMPARE(drawn(false), picture);
    }

    // Pictures of every face stop at their budget; past it a glyph is still drawn the same, from
    // its outline.
    void largeGlyphPicturesStayWithinTheirBudget() {
        auto textFace = faceFor({.face = "楷体_GB2312", .points = 72, .bold = true}, U'新');
        const QList<quint32> indexes = textFace->raw().glyphIndexesForString("新");
        const QList<QPointF> pens{QPointF(48, 144)};
        const auto drawn = [&](const QColor& colour, bool outline) {
            QImage img(192, 192, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            QPainter p(&img);
            p.setPen(colour);
            if (outline)
                textFace->drawOutlines(p, indexes, pens);
            else
                textFace->draw(p, indexes, pens);
            return img;
        };
        const std::size_t before = detail::TextFace::pictureBytes();
        int colours = 0;
        for (; colours < 200 && detail::TextFace::pictureBytes() + 65536 <= detail::TextFace::kPictureBudget; ++colours)
            for (int twice = 0; twice < 2; ++twice) drawn(QColor(255, colours, 0), false);
        QVERIFY(detail::TextFace::pictureBytes() > before);
        QVERIFY(colours < 200);
        for (int i = 0; i < 40; ++i)
            for (int twice = 0; twice < 2; ++twice) drawn(QColor(0, i, 255), false);
        QVERIFY(detail::TextFace::pictureBytes() <= detail::TextFace::kPictureBudget);
        const QColor past(10, 20, 30);
        const QImage made = drawn(past, false);
        QCOMPARE(drawn(past, false), made);
        QCOMPARE(drawn(past, true), made);
        QVERIFY(detail::TextFace::pictureBytes() <= detail::TextFace::kPictureBudget);
        // A face's pictures go with it.
        textFace.reset();
        QCOMPARE(detail::TextFace::pictureBytes(), before);
    }
};

QTEST_MAIN(TextTest)
#include "tst_text.moc"
