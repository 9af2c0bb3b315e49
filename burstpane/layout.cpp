// burstpane's layout: a black sizable card, a start button, a timer and four opaque labels.
#include "program.h"

namespace burstpane {
namespace {

using forms::Kind;
using forms::Rgb;
constexpr forms::Font kRound72Bold{.face = "幼圆", .points = 72, .bold = true};
constexpr forms::Font kNewSong48Bold{.face = "新宋体", .points = 48, .bold = true};
constexpr forms::Font kLi48{.face = "隶书", .points = 48, .bold = false};
constexpr forms::Font kKai72Bold{.face = "楷体_GB2312", .points = 72, .bold = true};

// clang-format off
const forms::Control controls[] = {
    {.kind = Kind::CommandButton, .name = "Command1", .caption = "开始", .left = 120,   .top = 120,  .width = 1095, .height = 375,                                                                   .tabIndex = 0},
    {.kind = Kind::Timer,         .name = "Timer1",                                                                                                                                                           .interval = 500, .enabled = false},
    {.kind = Kind::Label,         .name = "Label4",   .caption = "乐",   .left = 10320, .top = 5280, .width = 1470, .height = 1455, .foreColor = Rgb{255, 0, 255},   .backColor = Rgb{0, 255, 0},     .font = kRound72Bold,   .autoSize = true},
    {.kind = Kind::Label,         .name = "Label3",   .caption = "快",   .left = 8520,  .top = 1560, .width = 990,  .height = 960,  .foreColor = Rgb{0, 255, 0},     .backColor = Rgb{255, 255, 192}, .font = kNewSong48Bold, .autoSize = true},
    {.kind = Kind::Label,         .name = "Label2",   .caption = "年",   .left = 5760,  .top = 5040, .width = 975,  .height = 975,  .foreColor = Rgb{128, 128, 255}, .backColor = Rgb{192, 255, 255}, .font = kLi48},
    {.kind = Kind::Label,         .name = "Label1",   .caption = "新",   .left = 2400,  .top = 2280, .width = 1470, .height = 1455, .foreColor = Rgb{255, 255, 0},   .backColor = Rgb{255, 128, 128}, .font = kKai72Bold,     .autoSize = true},
};
// clang-format on

}  // namespace

// clang-format off
const forms::Layout layout{
    .form = {.name = "Form1", .caption = "Form1", .borderStyle = 2, .width = 7770, .height = 6090,
             .backColor = Rgb{0, 0, 0}},
    .controls = controls,
};
// clang-format on

}  // namespace burstpane
