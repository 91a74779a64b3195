#include "output/strict_equality.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/notation.h"

namespace lorvane {

// A string's written form is a one-to-one function of its text, and an integer's of its number,
// so those compare without writing them.
bool strictly_same(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;  // one kind name per kind
  if (a.is_string() && b.is_string()) return a.text() == b.text();
  if (a.is_integer() && b.is_integer()) return a.as_integer() == b.as_integer();
  if (a.is_none() && b.is_none()) return true;
  return write(a) == write(b);
}

std::size_t strict_hash(const Value& v) {
  const auto kind = static_cast<std::size_t>(v.kind());
  std::size_t content = 0;
  if (v.is_string()) {
    content = std::hash<std::string_view>{}(v.text());
  } else if (v.is_integer()) {
    content = std::hash<std::int32_t>{}(v.as_integer());
  } else if (!v.is_none()) {
    content = std::hash<std::string>{}(write(v));
  }
  return content * 31 + kind;
}

}  // namespace lorvane
