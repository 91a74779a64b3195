#include "output/strict_equality.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "store/notation.h"

namespace lorvane {

namespace {

// A float's written form is the shortest text that reads back as the same bits, so two floats
// write alike exactly when their bits are the same, or when both are NaN (one text for all).
bool same_float(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::size_t float_hash(double d) {
  if (std::isnan(d)) return 0x7ff8;
  return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(d));
}

// A multiply-rotate hash taking eight bytes a step: the texts of rows are short and many, and
// rows of equal hashes are compared in full anyway.
std::uint64_t text_content_hash(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  std::uint64_t hash = (text.size() + 1) * kMultiplier;
  const char* p = text.data();
  std::size_t left = text.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    hash = (std::rotl(hash, 5) ^ word) * kMultiplier;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, left);
    hash = (std::rotl(hash, 5) ^ word) * kMultiplier;
  }
  return hash ^ (hash >> 29);
}

}  // namespace

// A string's written form is a one-to-one function of its text, an integer's of its number, a
// float's of its bits (NaN aside), a logic value's of its truth and a word's of its spelling, so
// those compare without writing them.
bool strictly_same(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;  // one kind name per kind
  switch (a.kind()) {
    case Kind::String:
      return a.text() == b.text();
    case Kind::Integer:
      return a.as_integer() == b.as_integer();
    case Kind::Float:
      return same_float(a.as_float(), b.as_float());
    case Kind::Logic:
      return a.as_logic() == b.as_logic();
    case Kind::None:
      return true;
    default:
      // A word of any kind is written as its spelling with the kind's fixed marks, and one
      // spelling is one interned symbol.
      if (a.has_symbol()) return &a.symbol() == &b.symbol();
      return write(a) == write(b);
  }
}

std::size_t strict_hash(const Value& v) {
  const auto kind = static_cast<std::size_t>(v.kind());
  std::size_t content = 0;
  switch (v.kind()) {
    case Kind::String:
      content = text_content_hash(v.text());
      break;
    case Kind::Integer:
      content = std::hash<std::int32_t>{}(v.as_integer());
      break;
    case Kind::Float:
      content = float_hash(v.as_float());
      break;
    case Kind::Logic:
      content = v.as_logic() ? 1 : 0;
      break;
    case Kind::None:
      break;
    default:
      content = v.has_symbol() ? std::hash<std::uint32_t>{}(v.symbol().id)
                               : std::hash<std::string>{}(write(v));
  }
  return content * 31 + kind;
}

}  // namespace lorvane
