// Comparison of values including their line-break marks: what a write-then-read round trip
// must preserve (used by the round-trip checks of the notation).
#pragma once

#include "store/value.h"

namespace lorvane {

// Strictly equal, and every nested value carries the same new-line flag. The flags of the two
// values themselves are not compared (a value on its own has no layout).
bool strict_equal_with_new_lines(const Value& a, const Value& b);

}  // namespace lorvane
