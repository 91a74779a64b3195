// Tests on eight bytes of a text at once, for the scans that pass over the plain runs of
// outgoing text (quoting, mending, escaping). Each answers whether some byte of the word is of
// the kind asked; a scan then looks at that word byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace lorvane::byte_words {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The eight bytes from `p` on.
inline std::uint64_t at(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A byte of zero (exact when answering no; a yes may come from a byte above a zero one).
inline bool has_zero(std::uint64_t word) {
  return ((word - kOnes) & ~word & kHighs) != 0;
}

// A byte equal to `c`.
inline bool has_byte(std::uint64_t word, unsigned char c) {
  return has_zero(word ^ (kOnes * c));
}

// A byte of 0x80 or more.
inline bool has_high(std::uint64_t word) {
  return (word & kHighs) != 0;
}

// A byte below `limit` (at most 0x80).
inline bool has_below(std::uint64_t word, unsigned char limit) {
  return ((word - kOnes * limit) & ~word & kHighs) != 0;
}

}  // namespace lorvane::byte_words
