// The scanner's byte searches: the end of a tag token with the classes of the bytes it holds,
// and the next "<". Sixteen bytes at a time where SSE2 is at hand (every x86-64), so that a
// short token or value costs a few instructions instead of a library call or a byte loop.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lorvane {

// What a tag token holds, gathered in the same pass that finds its end, so that the tests of
// save-parent need no search of their own: most tokens hold no blank, colon, equals sign,
// slash, "v" or "x".
enum TokenBit : unsigned {
  kBlank = 1u << 0,    // ' ' (only the space: tabs and line breaks do not count)
  kColon = 1u << 1,    // ':'
  kEquals = 1u << 2,   // '='
  kSlash = 1u << 3,    // '/'
  kLetterV = 1u << 4,  // 'v' or 'V', the first letter of "version"
  kGt = 1u << 5,       // '>'
  kLetterX = 1u << 6,  // 'x' or 'X', in both "xml version" and "export xmlns"
};

struct TokenBitTable {
  unsigned char bits[256] = {};
  constexpr TokenBitTable() {
    bits[static_cast<unsigned char>(' ')] = kBlank;
    bits[static_cast<unsigned char>(':')] = kColon;
    bits[static_cast<unsigned char>('=')] = kEquals;
    bits[static_cast<unsigned char>('/')] = kSlash;
    bits[static_cast<unsigned char>('v')] = kLetterV;
    bits[static_cast<unsigned char>('V')] = kLetterV;
    bits[static_cast<unsigned char>('>')] = kGt;
    bits[static_cast<unsigned char>('x')] = kLetterX;
    bits[static_cast<unsigned char>('X')] = kLetterX;
  }
};
inline constexpr TokenBitTable kTokenBits;

inline unsigned token_bits_of(std::string_view s) {
  unsigned bits = 0;
  for (const char c : s) bits |= kTokenBits.bits[static_cast<unsigned char>(c)];
  return bits;
}

// The position of the first ">" at or after `from` (text.size() when there is none); the
// TokenBits of the bytes from `from` up to it are added to `bits`.
inline std::size_t find_token_end(std::string_view text, std::size_t from, unsigned& bits) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i gt = _mm_set1_epi8('>');
  // Setting bit 5 folds V and X to v and x; the bytes it folds onto the other marks are control
  // characters, which the table then tells apart.
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i v = _mm_set1_epi8('v');
  const __m128i x = _mm_set1_epi8('x');
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, gt)));
    const __m128i folded = _mm_or_si128(chunk, case_bit);
    __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(folded, blank), _mm_cmpeq_epi8(folded, colon));
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(folded, equals));
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(folded, slash));
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(folded, v));
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(folded, x));
    auto candidates = static_cast<unsigned>(_mm_movemask_epi8(marks));
    if (ends != 0) candidates &= (ends & (0u - ends)) - 1;  // only the bytes before the ">"
    while (candidates != 0) {
      bits |= kTokenBits.bits[static_cast<unsigned char>(p[i + std::countr_zero(candidates)])];
      candidates &= candidates - 1;
    }
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends));
  }
#endif
  for (; i < n && p[i] != '>'; ++i) bits |= kTokenBits.bits[static_cast<unsigned char>(p[i])];
  return i;
}

// The position of the first "<" at or after `from`, or text.size().
inline std::size_t find_lt(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lt)));
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  for (; i < n && p[i] != '<'; ++i) {
  }
  return i;
}

}  // namespace lorvane
