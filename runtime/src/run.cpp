// The start-up entry: application, form, event loop.
#include <QApplication>
#include <QLocale>

#include "platform.h"
#include "services_impl.h"
#include "session.h"

namespace forms {

int run(const Program& program, int argc, char** argv) {
    if (!detail::displayAvailable(program.name)) return 1;
    QApplication app(argc, argv);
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
}

}  // namespace forms
