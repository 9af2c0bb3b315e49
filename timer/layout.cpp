// timer's layout: a framed window with two captions, two text boxes and an exit button.
#include "program.h"

namespace timer {
namespace {

using forms::Kind;

// clang-format off
const forms::Control controls[] = {
    {.kind = Kind::Timer,         .name = "tmrTime", .interval = 1000, .enabled = true},
    {.kind = Kind::CommandButton, .name = "cmdExit", .caption = "退出",         .left = 3120, .top = 2640, .width = 1335, .height = 495, .tabIndex = 4},
    {.kind = Kind::TextBox,       .name = "txtDate", .caption = "",             .left = 2520, .top = 1440, .width = 1935, .height = 375, .tabIndex = 3},
    {.kind = Kind::TextBox,       .name = "txtTime", .caption = "",             .left = 2520, .top = 360,  .width = 1935, .height = 375, .tabIndex = 1},
    {.kind = Kind::Label,         .name = "Label2",  .caption = "当前日期是",   .left = 360,  .top = 1440, .width = 1815, .height = 375},
    {.kind = Kind::Label,         .name = "Label1",  .caption = "当前时间是：", .left = 360,  .top = 480,  .width = 1695, .height = 375},
};
// clang-format on

}  // namespace

// clang-format off
const forms::Layout layout{
    .form = {.name = "Form1", .caption = "设置时间和日期", .width = 4680, .height = 3195},
    .controls = controls,
};
// clang-format on

}  // namespace timer
