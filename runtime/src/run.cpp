// The start-up entry: application, form, event loop. It stands above the four rooms and hands
// each what it needs of another: the stderr writer and resource check to text/, the end of the
// running form to platform/.
#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <new>

#include "forms/session.h"
#include "platform/commandline.h"
#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/errorbox.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/translations.h"
#include "text/fonts.h"
#include "values/errors.h"
#include "values/textlocale.h"

namespace forms {

int run(const Program& program, int argc, char** argv) try {
    detail::openClosedStandardStreams();
    detail::chooseMessageLanguage();
    detail::fitAddressSpaceLimit();
    if (const int answered = detail::answerCommandLine(program, argc, argv); answered >= 0) return answered;
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>(program.name), nullptr};
    static int qtArgc = 1;
    if (!detail::displayAvailable(program.name)) return 1;
    detail::prepareEnvironment(program.layout.form);
    detail::installSignalHandlers();
    detail::holdStartupMessages(program.name, true);
    // fontconfig reads numbers in the C library's locale, which Qt sets as it starts: set here
    // first, Qt's call sets the same locale again instead of changing it under the reader.
    std::setlocale(LC_ALL, "");
    if (!detail::roomToStart(program.name)) return 1;
    detail::FontConfigurationReader fontConfiguration(detail::Session::fontHooks(), detail::addressSpaceLimited());
    QApplication app(qtArgc, qtArgv);
    detail::installQtTranslations();
    fontConfiguration.wait();
    detail::holdStartupMessages(program.name, false);
    QApplication::setApplicationName(QString::fromUtf8(program.name));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(program.name));
    detail::setTextLocale(detail::dateTimeLocale());
    detail::deliverSignals([](int status) {
        if (detail::Session* s = detail::Session::current())
            s->end(status);
        else
            QCoreApplication::exit(status);
    });
    try {
        detail::Session session(program);
        session.start();
        if (session.ended()) return session.exitCode();
        // Where the beep is a sound event (Wayland, and Xwayland, which WAYLAND_DISPLAY suggests),
        // the desktop's sound setting is asked for once the loop runs: the answers come before
        // the first tick, and the first frame does not wait for them. So is its dark preference
        // on a Qt that has dark colours to follow it with.
        const bool waylandNear = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                                 qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
        if (waylandNear || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0))
            QTimer::singleShot(0, [waylandNear] { detail::watchDesktopSettings(waylandNear); });
        const int status = QApplication::exec();
        return session.ended() ? session.exitCode() : status;
    } catch (const detail::RuntimeError& e) {
        detail::reportError(program.name, e.message, true);
        return 1;
    }
} catch (const std::bad_alloc&) {
    // Qt reports a failed allocation of its own by this exception too.
    detail::reportError(program.name, "out of memory", false);
    return 1;
}

}  // namespace forms
