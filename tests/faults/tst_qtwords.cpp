// Qt's own words in the user's language, through timer's real form: the menu a right click opens
// in a text box, under the locale the environment names (EXPECT_WORDS: its actions, '|'-separated).
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

class QtWordsTest : public QObject {
    Q_OBJECT
private slots:
    void textBoxMenuInTheUsersLanguage() {
        Harness h(timer::program);
        auto* box = h.as<QLineEdit>("txtTime");
        QVERIFY(box);
        const QPoint at = box->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QStringList words;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // The mnemonic, "(&U)" in Chinese and "&" in English, and the shortcut are not words.
            QString text = action->text().section(u'\t', 0, 0);
            text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
            words << text.trimmed();
        }
        menu->close();
        QCOMPARE(words.join(u'|'), qEnvironmentVariable("EXPECT_WORDS"));
    }
};

QTEST_MAIN(QtWordsTest)
#include "tst_qtwords.moc"
