// The 16-colour palette, RGB colours and how well they contrast.
#include "colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "errors.h"

namespace forms {

Rgb palette(int index) {
    // clang-format off
    static constexpr std::array<Rgb, 16> kPalette{{
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  // black blue green cyan
        {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},  // red magenta yellow white
        {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},    // grey, light blue green cyan
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},  // light red magenta yellow, bright white
    }};
    // clang-format on
    if (index < 0 || index >= int(kPalette.size()))
        throw detail::RuntimeError{"palette index " + std::to_string(index) + " is not 0 to 15"};
    return kPalette[std::size_t(index)];
}

Rgb rgb(int red, int green, int blue) {
    for (int c : {red, green, blue})
        if (c < 0 || c > 255) throw detail::RuntimeError{"colour component " + std::to_string(c) + " is not 0 to 255"};
    return {std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)};
}

namespace detail {
namespace {

// Relative luminance: each sRGB component taken back to linear light, then weighted as the eye
// weighs red, green and blue.
double luminance(Rgb c) {
    auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

double contrastRatio(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableText(Rgb platform, Rgb back, Rgb fallback) {
    return contrastRatio(platform, back) >= kReadableContrast ? platform : fallback;
}

}  // namespace detail
}  // namespace forms
