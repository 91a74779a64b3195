/*
 * Converts text between UTF-8 and UTF-16. One decoder template serves building a string, counting
 * units and writing to raw memory, so a count from utf16_length matches what write_utf16 writes
 * for the same text. The way back pairs surrogates, and utf8_from_units first copies raw memory
 * into a string.
 */
#include "odbc/wide_text.h"

#include <cstring>

#include "store/utf8_text.h"

namespace lorvane::odbc {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

namespace {

// Calls unit(u) for every UTF-16 unit of the UTF-8 text.
template <typename Unit>
void for_each_utf16_unit(std::string_view s, Unit&& unit) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t c = kReplacement;
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or an
    // impossible lead.
    std::size_t len = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 0;
    if (len == 1) {
      c = b;
    } else if (len > 1 && i + len <= s.size()) {
      c = b & (0x7F >> len);
      bool ok = true;
      for (std::size_t k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) ok = false;
        c = (c << 6) | (cb & 0x3F);
      }
      // Only the lead byte is consumed on failure, so decoding resumes at the next byte and a
      // valid character there survives.
      if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement, len = 1;
    } else {
      len = 1;
    }
    i += len;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, giving the pair D83D DE00.
      c -= 0x10000;
      unit(static_cast<char16_t>(0xD800 + (c >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(c));
    }
  }
}

}  // namespace

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, since no sequence yields more units than it has bytes.
  out.reserve(s.size());
  for_each_utf16_unit(s, [&out](char16_t u) { out += u; });
  return out;
}

std::size_t utf16_length(std::string_view s) {
  if (is_ascii(s)) return s.size();
  std::size_t units = 0;
  for_each_utf16_unit(s, [&units](char16_t) { ++units; });
  return units;
}

std::size_t write_utf16(std::string_view s, void* out) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t units = 0;
  for_each_utf16_unit(s, [&bytes, &units](char16_t u) {
    // memcpy because `out` need not be aligned for char16_t.
    std::memcpy(bytes, &u, sizeof u);
    bytes += sizeof u;
    ++units;
  });
  return units;
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // Skips the low surrogate already merged into c.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::string utf8_from_units(const void* data, std::size_t units) {
  std::u16string text(units, u'\0');
  if (units > 0) std::memcpy(text.data(), data, units * sizeof(char16_t));
  return to_utf8(text);
}

}  // namespace lorvane::odbc
