/*
 * Decodes a single UTF-8 character strictly: truncated, overlong, surrogate and out-of-range
 * sequences give length 0, and code is then left unchanged.
 */
#include "store/notation_syntax.h"

#include "store/utf8_text.h"

namespace lorvane::notation {

std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& code) {
  if (pos >= text.size()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char first = byte(pos);
  if (first < 0x80) {
    code = first;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this length; the bytes C0 80 decode to 0, below 0x80, and are
  // refused as overlong.
  char32_t minimum = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    value = first & 0x1F;
    minimum = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    value = first & 0x0F;
    minimum = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    value = first & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop so that byte does not read past the end.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return length;
}

}  // namespace lorvane::notation
