// tickboard's handlers: both labels filled at load, the time rewritten with a beep every second,
// the button ends it.
#include "program.h"

namespace tickboard {
namespace {

using namespace forms;

Label lblTime{"lblTime"}, lblDate{"lblDate"};

void Form_Load() {
    lblTime.setCaption(textOf(timeOfDay()));
    lblDate.setCaption(textOf(today()));
}

void tmrtime_Timer() {
    lblTime.setCaption(textOf(timeOfDay()));
    beep();
}

void cmdExit_Click() { endProgram(); }

// clang-format off
const Binding handlers[] = {
    {"frmDisplay", Event::Load,  Form_Load},
    {"tmrtime",    Event::Timer, tmrtime_Timer},
    {"cmdExit",    Event::Click, cmdExit_Click},
};
// clang-format on

}  // namespace

const Program program{
    .name = "tickboard", .layout = layout, .handlers = handlers, .summary = "Current time and date on a small board"};

}  // namespace tickboard
