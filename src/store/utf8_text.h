// Small UTF-8 helpers (the notation, the scanner, the acceptor evaluator, the ODBC text slots):
// code points are decoded on the fly from the bytes, and positions the user sees count characters,
// not bytes. Also the few plain text helpers the editors and the command line share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

// Decodes the code point starting at `pos` and advances `pos` past it. A malformed sequence
// yields U+FFFD and advances one byte, so scanning always makes progress.
char32_t decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// The number of characters (code points) of the text.
std::size_t utf8_length(std::string_view text);
// The byte offset of character `index` (0-based), or text.size() when beyond the end.
std::size_t utf8_offset(std::string_view text, std::size_t index);
// Characters [first, first + count) of the text, clamped to its end.
std::string_view utf8_substr(std::string_view text, std::size_t first,
                             std::size_t count = std::string_view::npos);

// Whether every byte of the text is ASCII (below 0x80).
inline bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// `text` without the blanks (space, tab, carriage return, line feed) at either end.
std::string_view strip_blanks(std::string_view text);

// The pieces between single blanks; runs of blanks make no empty pieces.
std::vector<std::string> blank_separated_pieces(std::string_view text);
// The text as a whole number (an optional "-" and digits, nothing else), or nothing.
std::optional<int> whole_number(std::string_view text);

// ASCII-only containment test ignoring letter case (for the fixed markers the scanner looks
// for, such as "xml version").
bool contains_ascii_ignoring_case(std::string_view text, std::string_view needle);

}  // namespace lorvane
