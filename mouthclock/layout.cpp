// mouthclock's layout: a borderless page framed by its picture, with five transparent labels.
#include "program.h"

namespace mouthclock {
namespace {

using forms::Kind;
using forms::Rgb;
constexpr forms::Font kSong105Bold{.face = "宋体", .points = 10.5, .bold = true};
constexpr forms::Font kSong72Bold{.face = "宋体", .points = 72, .bold = true};
constexpr forms::Font kSong9{.face = "宋体", .points = 9, .bold = false};
// Shared by lblYear and lblMonth, so the two halves of the date line change colour together.
constexpr Rgb kPink{255, 128, 128};
// Shared by lblDay and lblTime; LblWeek names no colour and keeps the default.
constexpr Rgb kBlue{128, 128, 255};

// clang-format off
const forms::Control controls[] = {
    {.kind = Kind::Timer, .name = "Timer1",                        .interval = 1000, .enabled = true},
    {.kind = Kind::Label, .name = "lblYear",  .caption = "Label1", .left = 840,  .top = 1680, .width = 720,  .height = 210,  .foreColor = kPink, .font = kSong105Bold, .backStyle = 0, .autoSize = true},
    {.kind = Kind::Label, .name = "lblMonth", .caption = "Label2", .left = 2640, .top = 1680, .width = 615,  .height = 375,  .foreColor = kPink, .font = kSong105Bold, .backStyle = 0},
    {.kind = Kind::Label, .name = "lblDay",   .caption = "Label3", .left = 1440, .top = 1920, .width = 1575, .height = 1455, .foreColor = kBlue, .font = kSong72Bold,  .backStyle = 0},
    {.kind = Kind::Label, .name = "lblTime",  .caption = "Label5", .left = 840,  .top = 3720, .width = 720,  .height = 210,  .foreColor = kBlue, .font = kSong105Bold, .backStyle = 0, .autoSize = true},
    {.kind = Kind::Label, .name = "LblWeek",  .caption = "label4", .left = 1920, .top = 3360, .width = 1575, .height = 375,                      .font = kSong9,       .backStyle = 0},
};
// clang-format on

}  // namespace

// clang-format off
const forms::Layout layout{
    .form = {.name = "Form1", .caption = "时钟台历", .borderStyle = 0, .width = 4455, .height = 5220,
             .showInTaskbar = false, .backColor = Rgb{255, 255, 255}, .picture = ":/mouthclock/frame.bmp"},
    .controls = controls,
};
// clang-format on

}  // namespace mouthclock
