#include "store/utf8_check.h"

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/parallel_pieces.h"
#include "store/byte_words.h"

namespace lorvane {

// The first position from `pos` on that holds a NUL or a byte of 0x80 or more; text.size() when
// there is none. Eight bytes at a time over the ASCII runs that make up most values.
std::size_t next_unsafe_byte(std::string_view text, std::size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    const std::uint64_t word = byte_words::at(text.data() + pos);
    if (byte_words::has_zero(word) || byte_words::has_high(word)) break;
  }
  for (; pos < text.size(); ++pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == 0 || b >= 0x80) return pos;
  }
  return pos;
}

// At text[pos] (a NUL or a byte of 0x80 or more): the length of the well-formed sequence that
// starts there, or 0 when it is ill-formed; then `bad` is the number of bytes one U+FFFD stands
// for (the sequence's longest well-formed beginning, at least one byte).
std::size_t sequence_at(std::string_view text, std::size_t pos, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t follow = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    follow = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    follow = 2;
    if (b0 == 0xE0) low = 0xA0;   // shorter forms exist for these
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    follow = 3;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    bad = 1;  // NUL, a continuation byte, C0, C1, F5 to FF
    return 0;
  }
  for (std::size_t k = 1; k <= follow; ++k) {
    if (pos + k >= text.size() || byte(pos + k) < low || byte(pos + k) > high) {
      bad = k;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return follow + 1;
}

// From `pos` (a NUL or a byte of 0x80 or more): the end of the run of well-formed sequences
// that starts there, or npos when the run holds a NUL or an ill-formed sequence. Letters of
// other scripts come in runs, so a word of them costs one search, not one per letter.
std::size_t past_sequences(std::string_view text, std::size_t pos) {
  do {
    // Two-byte letters (Cyrillic, Greek, accented Latin) are checked here, the rest below.
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < text.size() &&
        (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80) {
      pos += 2;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = sequence_at(text, pos, bad);
    if (length == 0) return std::string_view::npos;
    pos += length;
  } while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80);
  return pos;
}

namespace {

// Sixteen bytes at `p` that start at the boundary of a sequence: how many bytes from there on
// are proven to be well-formed sequences without NUL (16 or 17: a two-byte letter may end past
// them), or 0 when the block needs the byte-wise check. ASCII and two-byte letters, which make
// up the text of most documents, are told apart with a few vector operations; anything else
// (three- and four-byte sequences, NUL, an ill-formed byte) is left to the byte-wise check.
std::size_t proven_block(const char* p, std::size_t left) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const int high = _mm_movemask_epi8(bytes);
  const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
  if (nul != 0) return 0;
  if (high == 0) return 16;
  // As signed bytes: continuations 0x80-0xBF are -128..-65, two-byte leads 0xC2-0xDF -62..-33.
  const int follow = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)));
  const int lead = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                                   _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32))));
  if ((high & ~(follow | lead)) != 0) return 0;
  // Each lead is followed by a continuation and each continuation follows a lead.
  if (follow != ((lead << 1) & 0xFFFF)) return 0;
  if ((lead & 0x8000) == 0) return 16;
  // The last byte leads a letter whose continuation is the next byte.
  if (left <= 16 || (static_cast<unsigned char>(p[16]) & 0xC0) != 0x80) return 0;
  return 17;
}

}  // namespace

bool is_outgoing_text(std::string_view text) {
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos + 16 <= n) {
    if (const std::size_t proven = proven_block(text.data() + pos, n - pos)) {
      pos += proven;
      continue;
    }
    // Byte by byte through this block; `pos` stays at the boundary of a sequence.
    const std::size_t end = pos + 16;
    while (pos < end) {
      const auto b = static_cast<unsigned char>(text[pos]);
      if (b != 0 && b < 0x80) {
        ++pos;
        continue;
      }
      pos = past_sequences(text, pos);
      if (pos == std::string_view::npos) return false;
    }
  }
  for (pos = next_unsafe_byte(text, pos); pos < n; pos = next_unsafe_byte(text, pos)) {
    pos = past_sequences(text, pos);
    if (pos == std::string_view::npos) return false;
  }
  return true;
}

bool is_outgoing_text(std::string_view text, unsigned threads) {
  // Parts of at least 8 MB, from 16 MB; each starts where a sequence starts (at a byte that
  // does not continue one), so no well-formed sequence is cut, and an ill-formed one stays
  // ill-formed in the part that holds its start.
  constexpr std::size_t kSmallestPart = std::size_t{8} << 20;
  const EqualParts equal(text.size(), kSmallestPart, threads);
  const std::size_t parts = equal.count();
  if (parts <= 1) return is_outgoing_text(text);
  std::vector<std::size_t> starts(parts + 1, text.size());
  starts[0] = 0;
  for (std::size_t part = 1; part < parts; ++part) {
    std::size_t at = equal.begin(part);
    while (at > starts[part - 1] && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    starts[part] = at;
  }
  std::atomic<bool> outgoing{true};
  for_each_piece(parts, threads, [&](std::size_t part) {
    if (!is_outgoing_text(text.substr(starts[part], starts[part + 1] - starts[part])))
      outgoing.store(false, std::memory_order_relaxed);
  });
  return outgoing.load(std::memory_order_relaxed);
}

}  // namespace lorvane
