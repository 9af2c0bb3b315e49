// The start-up entry: application, form, event loop.
#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <new>

#include "commandline.h"
#include "fonts.h"
#include "messages.h"
#include "platform.h"
#include "resources.h"
#include "services_impl.h"
#include "session.h"
#include "translations.h"

namespace forms {

int run(const Program& program, int argc, char** argv) try {
    detail::openClosedStandardStreams();
    detail::chooseMessageLanguage();
    detail::fitAddressSpaceLimit();
    if (const int answered = detail::answerCommandLine(program, argc, argv); answered >= 0) return answered;
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>(program.name), nullptr};
    static int qtArgc = 1;
    if (!detail::displayAvailable(program.name)) return 1;
    detail::prepareEnvironment();
    detail::installSignalHandlers();
    detail::holdStartupMessages(program.name, true);
    detail::FontConfigurationReader fontConfiguration;
    QApplication app(qtArgc, qtArgv);
    detail::installQtTranslations();
    fontConfiguration.wait();
    detail::holdStartupMessages(program.name, false);
    QApplication::setApplicationName(QString::fromUtf8(program.name));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(program.name));
    detail::setTextLocale(detail::dateTimeLocale());
    detail::installSignalHandlers();
    try {
        detail::Session session(program);
        session.start();
        if (session.ended()) return session.exitCode();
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
