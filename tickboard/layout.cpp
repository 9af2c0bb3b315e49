// tickboard's layout: a framed window with two captions, two value labels and an exit button.
#include "program.h"

namespace tickboard {
namespace {

using forms::Kind;

// clang-format off
const forms::Control controls[] = {
    {.kind = Kind::Timer,         .name = "tmrtime", .interval = 1000, .enabled = true},
    {.kind = Kind::CommandButton, .name = "cmdExit", .caption = "退出",         .left = 2520, .top = 2640, .width = 1815, .height = 495, .tabIndex = 4},
    {.kind = Kind::Label,         .name = "lblDate", .caption = "",             .left = 2400, .top = 1680, .width = 1935, .height = 615},
    {.kind = Kind::Label,         .name = "lbel3",   .caption = "当前日期为：", .left = 360,  .top = 1680, .width = 1815, .height = 615},
    {.kind = Kind::Label,         .name = "lblTime", .caption = "",             .left = 2400, .top = 480,  .width = 1935, .height = 615},
    {.kind = Kind::Label,         .name = "Label1",  .caption = "当前时间为：", .left = 360,  .top = 480,  .width = 1815, .height = 615},
};
// clang-format on

}  // namespace

// clang-format off
const forms::Layout layout{
    .form = {.name = "frmDisplay", .caption = "tickboard", .width = 4680, .height = 3195},
    .controls = controls,
};
// clang-format on

}  // namespace tickboard
