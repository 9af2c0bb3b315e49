// How readable one colour is on another: the rule behind text colours left to the platform.
#pragma once

#include "forms/layout.h"

namespace forms::detail {

/// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same) to 21 (black on white).
double contrastRatio(Rgb a, Rgb b);

/// Text with at least this ratio to its back is readable (WCAG 2 level AA, body text).
inline constexpr double kReadableContrast = 4.5;

/// The platform's text colour where it is readable on the back colour, else the fallback.
Rgb readableText(Rgb platform, Rgb back, Rgb fallback);

}  // namespace forms::detail
