// Random numbers and the single-precision floor.
#include <chrono>
#include <cmath>
#include <limits>

#include "errors.h"
#include "seams.h"

namespace forms {

void randomize() {
    const auto ns = std::chrono::system_clock::now().time_since_epoch().count();
    std::seed_seq seq{std::uint32_t(ns), std::uint32_t(std::uint64_t(ns) >> 32)};
    detail::services().rng.seed(seq);
}

float rnd() {
    if (detail::services().rndSource) return detail::services().rndSource();
    // The top 24 bits give every float in [0, 1) that is a multiple of 2^-24, uniformly.
    return float(detail::services().rng() >> 8) * (1.0f / 16777216.0f);
}

float floorToSingle(double v) {
    const double f = std::floor(v);
    if (!std::isfinite(f) || std::fabs(f) > double(std::numeric_limits<float>::max()))
        throw detail::RuntimeError{"a number is out of range"};
    return float(f);
}

}  // namespace forms
