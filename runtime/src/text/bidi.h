// The order a line's characters are shown in: the levels of the Unicode bidirectional algorithm.
#pragma once

#include <QList>

#include <cstdint>
#include <vector>

namespace forms::detail {

/// The embedding level of each character of a left-to-right line without explicit embeddings:
/// 0 for left-to-right text, 1 for right-to-left text, 2 for numbers inside it.
std::vector<std::uint8_t> bidiLevels(const QList<uint>& text);

/// True where a character is written right to left or makes its neighbours so: a line without
/// any is shown in its stored order.
bool turnsRightToLeft(char32_t c);

/// The order to show items of the given levels in, left to right (rule L2: from the highest
/// level down to 1, each run at that level or above reversed).
std::vector<std::size_t> visualOrder(const std::vector<std::uint8_t>& levels);

}  // namespace forms::detail
