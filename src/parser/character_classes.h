// The character classes of the XML scanner and of template detection: digits, letters (Latin
// and the Cyrillic а-я, А-Я without ё and Ё), the special characters, and their union, the
// characters a value may start with.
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

// The union of the three classes: the characters a value may start with.
constexpr bool is_value_start_char(char32_t c) {
  return is_digit_char(c) || is_letter_char(c) || is_special_char(c);
}

}  // namespace lorvane
