// timer's handlers: both boxes filled at load, the time box rewritten with a beep every second,
// the button ends it.
#include "program.h"

namespace timer {
namespace {

using namespace forms;

TextBox txtTime{"txtTime"}, txtDate{"txtDate"};

void Form_Load() {
    txtTime.setText(textOf(timeOfDay()));
    txtDate.setText(textOf(today()));
}

void tmrTime_Timer() {
    txtTime.setText(textOf(timeOfDay()));
    beep();
}

void cmdExit_Click() { endProgram(); }

// clang-format off
const Binding handlers[] = {
    {"Form1",   Event::Load,  Form_Load},
    {"tmrTime", Event::Timer, tmrTime_Timer},
    {"cmdExit", Event::Click, cmdExit_Click},
};
// clang-format on

}  // namespace

const Program program{
    .name = "timer", .layout = layout, .handlers = handlers, .summary = "Current time and date in two text boxes"};

}  // namespace timer
