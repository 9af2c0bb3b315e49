// burstpane's handlers: the button starts the bursts, then ends the program; a burst every tick.
#include <cmath>

#include "program.h"

namespace burstpane {
namespace {

using namespace forms;

Form Form1{"Form1"};
CommandButton Command1{"Command1"};
Timer Timer1{"Timer1"};

void Form_Load() {
    Timer1.setEnabled(false);
    randomize();
}

void Command1_Click() {
    Timer1.setEnabled(true);
    if (compareText(Command1.caption(), "结束") == 0) endProgram();
    if (compareText(Command1.caption(), "开始") == 0) Command1.setCaption("结束");
}

// Products and sums are formed in double from single-precision operands; each floor is kept as
// a single. A colour component goes straight from the double product to the nearest whole
// number, half to even (the default rounding mode), never through a single in between.
int component(float r) { return int(std::nearbyint(double(r) * 255)); }

void Timer1_Timer() {
    const float x = floorToSingle(double(rnd()) * Form1.width() + 1);
    const float y = floorToSingle(double(rnd()) * Form1.height() + 1);
    const float c = floorToSingle(double(rnd()) * 15);
    Form1.pSet(x, y, palette(int(c)));
    const float n = floorToSingle(double(rnd()) * 60);
    for (float i = 0; i <= n; ++i) {
        const int red = component(rnd());
        const int green = component(rnd());
        const int blue = component(rnd());
        Form1.circle(x, y, i, rgb(red, green, blue));
    }
}

// clang-format off
const Binding handlers[] = {
    {"Form1",    Event::Load,  Form_Load},
    {"Command1", Event::Click, Command1_Click},
    {"Timer1",   Event::Timer, Timer1_Timer},
};
// clang-format on

}  // namespace

const Program program{.name = "burstpane",
                      .layout = layout,
                      .handlers = handlers,
                      .summary = "New Year greeting card with coloured bursts",
                      .manualSection = 6};

}  // namespace burstpane
