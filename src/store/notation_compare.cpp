/*
 * Compares two values with strict_equal first, then walks both trees in step to compare the
 * new-line flags of the values nested in their blocks.
 */
#include "store/notation_compare.h"

namespace lorvane {

namespace {

bool same_new_lines(const Value& a, const Value& b) {
  if (a.is_series_of_values() && b.is_series_of_values()) {
    const auto& x = a.as_block().values();
    const auto& y = b.as_block().values();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i].new_line() != y[i].new_line() || !same_new_lines(x[i], y[i])) return false;
    return true;
  }
  if (a.is_map() && b.is_map()) {
    const auto& x = a.as_map().entries();
    const auto& y = b.as_map().entries();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!same_new_lines(x[i].value, y[i].value)) return false;
    return true;
  }
  // Values without nested ones have no inner flags to compare. A pair of different kinds also ends
  // here, as judging kinds is left to strict_equal.
  return true;
}

}  // namespace

bool strict_equal_with_new_lines(const Value& a, const Value& b) {
  return strict_equal(a, b) && same_new_lines(a, b);
}

}  // namespace lorvane
