// How assistive technology reads a form.
#pragma once

namespace forms::detail {

/// Makes every form a frame named by its caption, with its controls in reading order. Idempotent.
void installAccessibility();

}  // namespace forms::detail
