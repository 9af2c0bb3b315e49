// A runtime error reported: its line on stderr, and the box the user closes.
#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "../values/messages.h"
#include "signals.h"
#include "stderr.h"

namespace forms::detail {

void reportError(const char* program, const std::string& error, bool showBox) {
    const std::string text = translation("errors", error);
    writeLine(program, message("errors", "error: %1").arg(QString::fromStdString(text)));
    if (!showBox || !qApp) return;
    // The box is all that is left: a signal need not wait for the user to close it.
    endSignalsAtOnce();
    QMessageBox::critical(nullptr, QString::fromUtf8(program), QString::fromStdString(text));
}

}  // namespace forms::detail
