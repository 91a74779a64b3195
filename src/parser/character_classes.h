// The character classes of the XML scanner and of template detection: digits, letters (Latin
// and the Cyrillic а-я, А-Я without ё and Ё), the special characters, and the characters a
// value may start with.
#pragma once

namespace lorvane {

constexpr bool is_digit_char(char32_t c) {
  return c >= U'0' && c <= U'9';
}

constexpr bool is_letter_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x0410 && c <= 0x044F);
}

// ( - _ + ) = $ # " and the apostrophe.
constexpr bool is_special_char(char32_t c) {
  switch (c) {
    case U'(':
    case U'-':
    case U'_':
    case U'+':
    case U')':
    case U'=':
    case U'$':
    case U'#':
    case U'"':
    case U'\'':
      return true;
    default:
      return false;
  }
}

// Unicode white space beyond ASCII (and the byte order mark): never the start of a value.
constexpr bool is_non_ascii_space(char32_t c) {
  return c == 0x0085 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The characters a value may start with: the three classes above and every character beyond
// ASCII but white space and U+FFFD (which also stands for bytes that are not UTF-8). The three
// classes alone left out letters such as ё, Ё, é and ß, and signs such as € and №, so a value
// starting with one of them was dropped without a word.
constexpr bool is_value_start_char(char32_t c) {
  if (c >= 0x80) return !is_non_ascii_space(c) && c != 0xFFFD;
  return is_digit_char(c) || is_letter_char(c) || is_special_char(c);
}

}  // namespace lorvane
