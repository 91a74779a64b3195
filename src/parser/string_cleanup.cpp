#include "parser/string_cleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lorvane {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool starts_with_quot_entity(std::string_view text, std::size_t i) {
  static constexpr std::string_view entity = "&quot;";
  if (i + entity.size() > text.size()) return false;
  for (std::size_t j = 0; j < entity.size(); ++j) {
    char c = text[i + j];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != entity[j]) return false;
  }
  return true;
}

// Whether the cleanup would leave the text as it is: no entity or quote to turn or strip, no
// white space at the ends, no two blanks in a row. Most values pass this one scan, sixteen bytes
// at a time where SSE2 is at hand.
bool already_clean(std::string_view text) {
  if (text.empty()) return true;
  if (is_ascii_space(text.front()) || is_ascii_space(text.back())) return false;
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i blank = _mm_set1_epi8(' ');
  const auto marked = [&](__m128i chunk) {
    const __m128i marks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, amp), _mm_cmpeq_epi8(chunk, apostrophe)),
                     _mm_cmpeq_epi8(chunk, quote));
    return _mm_movemask_epi8(marks) != 0;
  };
  const auto blanks_of = [&](__m128i chunk) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blank)));
  };
  if (n < 16) {
    // Most values are shorter than a block: its two halves hold the text's first and last
    // eight (or four) bytes, which overlap, so every pair of neighbours lies in one half. The
    // bytes left over are zero, which is neither a mark nor a blank.
    const auto word32 = [](const char* at) {
      std::int32_t word;
      std::memcpy(&word, at, sizeof word);
      return _mm_cvtsi32_si128(word);
    };
    __m128i chunk;
    if (n >= 8) {
      chunk = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
    } else if (n >= 4) {
      chunk = _mm_unpacklo_epi64(word32(p), word32(p + n - 4));
    } else {
      // The first, middle and last byte: all of a text of three. A shorter one repeats its
      // last byte, which is no blank (the ends were checked), so no false pair comes of it.
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
      chunk = _mm_cvtsi32_si128(
          static_cast<std::int32_t>(byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16)));
    }
    const unsigned blanks = blanks_of(chunk);
    // Bits 7 and 8 come from the two halves: no pair.
    return !marked(chunk) && (blanks & (blanks << 1) & ~0x100U) == 0;
  }
  unsigned blank_before = 0;  // 1 when the byte before the block is a blank
  const auto clean_block = [&](__m128i chunk) {
    if (marked(chunk)) return false;
    const unsigned blanks = blanks_of(chunk);
    if ((blanks & ((blanks << 1) | blank_before)) != 0) return false;
    blank_before = blanks >> 15;
    return true;
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (!clean_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
  }
  if (i < n) {
    // The last sixteen bytes, overlapping the blocks before: their pairs, the one across the
    // overlap's start included, were checked already.
    blank_before = 0;
    if (!clean_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)))) return false;
  }
#else
  char previous = '\0';
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '&' || c == '\'' || c == '"' || (c == ' ' && previous == ' ')) return false;
    previous = c;
  }
#endif
  return true;
}

}  // namespace

bool is_clean_text(std::string_view text) {
  return already_clean(text);
}

std::optional<std::string_view> cleaned_in_place(std::string_view text) {
  if (already_clean(text)) return text;
  // Quotes at both ends and a clean text between them, with no quote in it: the cleanup only
  // takes the quotes off.
  if (text.size() >= 3 && text.front() == '"' && text.back() == '"') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    if (already_clean(inner)) return inner;
  }
  return std::nullopt;
}

void string_cleanup(std::string& text) {
  if (already_clean(text)) return;
  // Every step leaves the text no longer than it was: each works in place, writing at or
  // before the position it reads.
  char* p = text.data();
  const std::size_t n = text.size();
  // 1-2: &quot; (any case) and apostrophes become double quotes.
  std::size_t size = 0;
  for (std::size_t i = 0; i < n;) {
    if (p[i] == '&' && starts_with_quot_entity(text, i)) {
      p[size++] = '"';
      i += 6;
    } else {
      p[size++] = p[i] == '\'' ? '"' : p[i];
      ++i;
    }
  }
  // 3: trim white space at both ends.
  std::size_t begin = 0;
  std::size_t end = size;
  while (begin < end && is_ascii_space(p[begin])) ++begin;
  while (end > begin && is_ascii_space(p[end - 1])) --end;
  // 4: collapse runs of blanks (U+0020 only); the ends hold no blank after step 3.
  size = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (p[i] == ' ' && size > 0 && p[size - 1] == ' ') continue;
    p[size++] = p[i];
  }
  text.resize(size);
  // 5: one pair of enclosing quotes with something between them and no other quote inside.
  if (text.size() >= 3 && text.front() == '"' && text.back() == '"' &&
      std::count(text.begin(), text.end(), '"') == 2) {
    text.pop_back();
    text.erase(0, 1);
  }
}

}  // namespace lorvane
