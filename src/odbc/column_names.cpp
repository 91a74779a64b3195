/*
 * Turns a driver's column name into a lower-case hyphenated word and tells whether a text can
 * stand as a word. as_column edits whole code points, so it decodes the UTF-8 by way of UTF-16 and
 * encodes the result again. That result can still fail is_word_text: "2nd" becomes "2-nd", which
 * begins with a digit.
 */
#include "odbc/column_names.h"

#include <vector>

#include "odbc/wide_text.h"

namespace lorvane::odbc {

namespace {

bool is_upper(char32_t c) {
  // Covers ASCII and Latin-1 capitals; 0xD7, the multiplication sign, is left out. Letters beyond
  // 0xFF are neither split nor lowered.
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}
bool is_lower(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}
bool is_letter(char32_t c) {
  return is_upper(c) || is_lower(c);
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

char32_t lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 32;
  return c;
}

std::u32string decode(std::string_view utf8) {
  std::u16string units = to_utf16(utf8);
  std::u32string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate at the very
      // end is kept as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out += c;
  }
  return out;
}

std::string encode(const std::u32string& text) {
  std::u16string units;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return to_utf8(units);
}

}  // namespace

std::string as_column(std::string_view name) {
  std::u32string t = decode(name);
  std::size_t i = 0;
  while (i < t.size()) {
    char32_t c = t[i];
    if (c == '_' || c == '.' || c == ' ') {
      t[i] = '-';
      ++i;
    } else if (i + 2 < t.size() && is_upper(c) && is_upper(t[i + 1]) && is_lower(t[i + 2])) {
      // Ends a run of capitals before its last one: "XMLFile" becomes "XML-File".
      t.insert(i + 1, 1, U'-');
      i += 4;  // past the three characters and the inserted "-"
    } else if (i + 1 < t.size() &&
               ((is_lower(c) && is_upper(t[i + 1])) || (is_letter(c) && is_digit(t[i + 1])) ||
                (is_digit(c) && is_letter(t[i + 1])))) {
      // The second character may begin the next pair, so "a1b" becomes "a-1-b".
      t.insert(i + 1, 1, U'-');
      i += 2;  // on at the second of the two
    } else {
      ++i;
    }
  }
  // Lowered last, because the splits above depend on case.
  for (auto& c : t) c = lower(c);
  return encode(t);
}

bool is_word_text(std::string_view text) {
  if (text.empty()) return false;
  auto allowed = [](unsigned char c) {
    if (c >= 0x80) return true;  // letters of other scripts
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_~?!*+.'&=").find(static_cast<char>(c)) != std::string_view::npos;
  };
  for (char c : text) {
    if (!allowed(static_cast<unsigned char>(c))) return false;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0]) || text[0] == '\'') return false;
  // A sign or point followed by a digit begins a number.
  if ((text[0] == '+' || text[0] == '-' || text[0] == '.') && text.size() > 1 &&
      (digit(text[1]) || (text[1] == '.' && text.size() > 2 && digit(text[2]))))
    return false;
  return true;
}

}  // namespace lorvane::odbc
