// panelclock's handlers: the date and the weekday on request, the time every second, silently.
#include "program.h"

namespace panelclock {
namespace {

using namespace forms;

Label Label2{"Label2"}, Label3{"Label3"}, Label4{"Label4"}, Label5{"Label5"};

void Command1_Click() {
    Label2.setCaption(joinText("今天的日期是：", year(now().date), "年", month(now().date), "月"));
    Label3.setCaption(textOf(day(now().date)));
}

void Command2_Click() { Label5.setCaption(joinText("星期", subtract(weekday(now().date), 1))); }

void Command3_Click() { endProgram(); }

void Timer1_Timer() { Label4.setCaption(joinText("现在的时间是：", timeOfDay())); }

// clang-format off
const Binding handlers[] = {
    {"Command1", Event::Click, Command1_Click},
    {"Command2", Event::Click, Command2_Click},
    {"Command3", Event::Click, Command3_Click},
    {"Timer1",   Event::Timer, Timer1_Timer},
};
// clang-format on

}  // namespace

const Program program{
    .name = "panelclock", .layout = layout, .handlers = handlers, .summary = "Electronic desk calendar panel"};

}  // namespace panelclock
