// panelclock's layout: a borderless form with a framed panel, four value labels in front of it
// and three buttons below.
#include "program.h"

namespace panelclock {
namespace {

using forms::Kind;
using forms::Rgb;
constexpr forms::Font kSong18Bold{.face = "宋体", .points = 18, .bold = true};
constexpr forms::Font kRound15{.face = "幼圆", .points = 15, .bold = false};
constexpr forms::Font kSong72{.face = "宋体", .points = 72, .bold = false};
constexpr forms::Font kLi15Bold{.face = "隶书", .points = 15, .bold = true};
constexpr forms::Font kLi18Bold{.face = "隶书", .points = 18, .bold = true};
// The value labels share the panel's colour, so an empty one cannot be seen against it.
constexpr Rgb kPanel{128, 255, 255};

// clang-format off
const forms::Control controls[] = {
    {.kind = Kind::CommandButton, .name = "Command3", .caption = "结束",     .left = 3240, .top = 4800, .width = 1005, .height = 315,                                                                                                .tabIndex = 7},
    {.kind = Kind::CommandButton, .name = "Command2", .caption = "显示星期", .left = 2040, .top = 4800, .width = 1005, .height = 315,                                                                                                .tabIndex = 5},
    {.kind = Kind::CommandButton, .name = "Command1", .caption = "显示日期", .left = 840,  .top = 4800, .width = 1005, .height = 315,                                                                                                .tabIndex = 4},
    {.kind = Kind::Timer,         .name = "Timer1",                                                                                                                                                                                                 .interval = 1000, .enabled = true},
    {.kind = Kind::Label,         .name = "Label5",   .caption = "",         .left = 1800, .top = 3360, .width = 210,  .height = 360,  .backColor = kPanel, .font = kSong18Bold, .autoSize = true},
    {.kind = Kind::Label,         .name = "Label4",   .caption = "",         .left = 600,  .top = 3960, .width = 150,  .height = 300,  .backColor = kPanel, .font = kRound15,    .autoSize = true},
    {.kind = Kind::Label,         .name = "Label3",   .caption = "",         .left = 1920, .top = 1680, .width = 720,  .height = 1440, .backColor = kPanel, .font = kSong72,     .autoSize = true},
    {.kind = Kind::Label,         .name = "Label2",   .caption = "",         .left = 360,  .top = 1080, .width = 180,  .height = 300,  .backColor = kPanel, .font = kLi15Bold,   .autoSize = true},
    {.kind = Kind::Label,         .name = "Label1",   .caption = "电子台历", .left = 225,  .top = 585,  .width = 4095, .height = 4020, .backColor = kPanel, .font = kLi18Bold,                     .alignment = 2, .borderStyle = 1},
};
// clang-format on

}  // namespace

// clang-format off
const forms::Layout layout{
    .form = {.name = "Form1", .caption = "Form1", .borderStyle = 0, .width = 4605, .height = 5325,
             .showInTaskbar = false, .icon = ":/panelclock/clock.ico"},
    .controls = controls,
};
// clang-format on

}  // namespace panelclock
