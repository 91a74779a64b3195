/*
 * Text is read and written one code point at a time, so that positions count characters while
 * storage stays in bytes. decode_utf8 is the base: the length, offset and substring functions step
 * through it, so a malformed byte counts as one character in each of them. The remaining helpers
 * work on plain bytes and look at ASCII characters only.
 */
#include "store/utf8_text.h"

#include <charconv>

namespace lorvane {

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // With E2 82 at the end of the text, the second continuation is missing: U+FFFD comes back and
  // pos moves one byte, so 82 yields a second U+FFFD on the next call.
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  pos += extra + 1;
  return c;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    decode_utf8(text, pos);
    ++n;
  }
  return n;
}

std::size_t utf8_offset(std::string_view text, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < text.size(); ++i) decode_utf8(text, pos);
  return pos;
}

std::string_view utf8_substr(std::string_view text, std::size_t first, std::size_t count) {
  const std::size_t begin = utf8_offset(text, first);
  std::size_t end = begin;
  std::string_view rest = text.substr(begin);
  if (count == std::string_view::npos) return rest;
  // This offset counts from `rest`, not from `text`, so it serves directly as a length.
  end = utf8_offset(rest, count);
  return rest.substr(0, end);
}

bool contains_ascii_ignoring_case(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  const char first = lower(needle[0]);
  // The bound keeps text[i + j] inside the text; the size test above makes sure at least one start
  // exists.
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (lower(text[i]) != first) continue;
    std::size_t j = 1;
    while (j < needle.size() && lower(text[i + j]) == lower(needle[j])) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

std::string_view strip_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // A non-blank character was found, so the search from the end cannot fail.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> blank_separated_pieces(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // In "a  b" the second blank is found at `start` itself, which makes an empty piece that is
    // dropped.
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::optional<int> whole_number(std::string_view text) {
  int n = 0;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), last, n);
  // Empty text and numbers beyond int set an error; "12a" parses but stops before `last`.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return n;
}

}  // namespace lorvane
