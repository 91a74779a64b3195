// Character classes and small text helpers shared by the notation reader, the writer and the
// name checks, so that what the writer emits is exactly what the reader accepts.
#pragma once

#include <string>
#include <string_view>

namespace lorvane::notation {

// Characters that end a token: white space, brackets, parentheses, braces, the double quote and
// the semicolon.
inline bool is_delimiter(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '"':
    case ';':
      return true;
    default:
      return false;
  }
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Characters allowed inside a name: letters of any script (every non-ASCII byte), digits and a
// few marks. '<', '>' and '|' are accepted as well so that comparison operators read as words.
inline bool is_name_char(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)) return true;
  switch (c) {
    case '-':
    case '_':
    case '~':
    case '?':
    case '!':
    case '*':
    case '+':
    case '.':
    case '\'':
    case '&':
    case '=':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// A name as it may follow a prefix (' : / #) or precede the colon of a set-word: no slash, no
// colon, no leading digit, no sign followed by a digit, and not starting with a quote mark
// (which would make it a lit-word).
inline bool is_plain_name(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_name_char(c)) return false;
  if (is_digit(text[0]) || text[0] == '\'') return false;
  // A leading byte-order mark is dropped at the start of a text, so it cannot begin a name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return false;
  if ((text[0] == '+' || text[0] == '-') && text.size() > 1 && is_digit(text[1])) return false;
  return true;
}

// The text of an issue: any run of name characters (an issue may start with a digit).
inline bool is_issue_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_name_char(c)) return false;
  return true;
}

// Decodes one UTF-8 character at text[pos]; returns its length in bytes, or 0 when the bytes
// there are not a well-formed character (the reader refuses them, unlike the lenient decoder of
// store/utf8_text.h).
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& code);

}  // namespace lorvane::notation
