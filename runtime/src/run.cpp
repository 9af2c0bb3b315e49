// The start-up entry: application, form, event loop.
#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <new>

#include "fonts.h"
#include "platform.h"
#include "resources.h"
#include "services_impl.h"
#include "session.h"

namespace forms {

int run(const Program& program, int argc, char** argv) try {
    detail::openClosedStandardStreams();
    detail::fitAddressSpaceLimit();
    // The programs take no command line; Qt would act on its own options (-platform,
    // -platformpluginpath, -stylesheet, -display...), so it is given only the program's name.
    if (argc > 1) std::fprintf(stderr, "%s: takes no command-line arguments; ignoring them\n", program.name);
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>(program.name), nullptr};
    static int qtArgc = 1;
    if (!detail::displayAvailable(program.name)) return 1;
    detail::prepareEnvironment();
    detail::installSignalHandlers();
    detail::holdStartupMessages(program.name, true);
    detail::FontConfigurationReader fontConfiguration;
    QApplication app(qtArgc, qtArgv);
    fontConfiguration.wait();
    detail::holdStartupMessages(program.name, false);
    QApplication::setApplicationName(QString::fromUtf8(program.name));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(program.name));
    detail::setTextLocale(QLocale::system());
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
