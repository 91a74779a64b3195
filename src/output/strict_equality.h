// Strict equality of values, as the SQL step compares rows and keys: the same kind and the same
// written form (letter case counts), with a hash that agrees with it.
#pragma once

#include <cstddef>

#include "store/value.h"

namespace lorvane {

bool strictly_same(const Value& a, const Value& b);
std::size_t strict_hash(const Value& v);

}  // namespace lorvane
