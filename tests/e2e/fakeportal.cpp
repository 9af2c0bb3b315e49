// A settings portal on the session bus for the tests: answers Read, ReadOne and ReadAll from its
// table (given on the command line as NAMESPACE KEY VALUE triples; a VALUE is true, false or u and a
// number) and, for each line "NAMESPACE KEY VALUE" on stdin, changes the table and says so
// with SettingChanged, as the desktop's portal does when a setting changes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariantMap> table;

    // "true" and "false" are booleans, "u" and a number an unsigned one (color-scheme's 0, 1, 2).
    static QVariant parse(const QString& v) {
        if (v.startsWith(QLatin1Char('u'))) return QVariant::fromValue(v.mid(1).toUInt());
        return v == QLatin1String("true");
    }

    void set(const QString& ns, const QString& key, const QVariant& value) {
        table[ns][key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString& ns, const QString& key) {
        if (!table.value(ns).contains(key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return QDBusVariant(false);
        }
        return QDBusVariant(table.value(ns).value(key));
    }
    Q_SCRIPTABLE QDBusVariant Read(const QString& ns, const QString& key) {
        return QDBusVariant(QVariant::fromValue(ReadOne(ns, key)));
    }
    Q_SCRIPTABLE QMap<QString, QVariantMap> ReadAll(const QStringList&) { return table; }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings settings;
    // The table to start from: NAMESPACE KEY true|false, again and again.
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 2 < args.size(); i += 3)
        settings.table[args[i]][args[i + 1]] = Settings::parse(args[i + 2]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fakeportal: cannot register on the session bus\n");
        return 1;
    }
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[512];
        const ssize_t n = ::read(0, buf, sizeof buf - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QString& line : QString::fromUtf8(buf, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() == 3) settings.set(f[0], f[1], Settings::parse(f[2]));
        }
        std::printf("ready\n");
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fakeportal.moc"
