// mouthclock's handlers: the date at load, the time with a beep every second, a click ends it.
#include "program.h"

namespace mouthclock {
namespace {

using namespace forms;

Label lblYear{"lblYear"}, lblMonth{"lblMonth"}, lblDay{"lblDay"}, lblTime{"lblTime"}, LblWeek{"LblWeek"};

void Form_Load() {
    lblYear.setCaption(joinText("今天是：", year(now().date), " ", "年"));
    lblMonth.setCaption(joinText(month(now().date), " ", "月"));
    lblDay.setCaption(textOf(day(now().date)));
    LblWeek.setCaption(joinText("星期", subtract(weekday(now().date), 1)));
}

void Timer1_Timer() {
    lblTime.setCaption(joinText("现在的时间是：", timeOfDay()));
    beep();
}

void Form_Click() { endProgram(); }

// clang-format off
const Binding handlers[] = {
    {"Form1",  Event::Load,  Form_Load},
    {"Timer1", Event::Timer, Timer1_Timer},
    {"Form1",  Event::Click, Form_Click},
};
// clang-format on

}  // namespace

const Program program{
    .name = "mouthclock", .layout = layout, .handlers = handlers, .summary = "Desk calendar framed by a cartoon face"};

}  // namespace mouthclock
