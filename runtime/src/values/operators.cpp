// The operators on values: a − b of numbers, and the exact comparison of texts.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <variant>

#include "errors.h"
#include "forms/services.h"

namespace forms {

Value subtract(const Value& a, const Value& b) {
    const auto* ia = std::get_if<std::int64_t>(&a.variant());
    const auto* ib = std::get_if<std::int64_t>(&b.variant());
    if (ia && ib) {
        std::int64_t r;
        if (__builtin_sub_overflow(*ia, *ib, &r)) throw detail::RuntimeError{"overflow in a subtraction"};
        return r;
    }
    auto real = [](const Value& v) -> double {
        if (const auto* i = std::get_if<std::int64_t>(&v.variant())) return double(*i);
        if (const auto* d = std::get_if<double>(&v.variant())) return *d;
        throw detail::RuntimeError{"only numbers can be subtracted"};
    };
    const double r = real(a) - real(b);
    if (!std::isfinite(r)) throw detail::RuntimeError{"overflow in a subtraction"};
    return r;
}

int compareText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace forms
