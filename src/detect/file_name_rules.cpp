#include "detect/file_name_rules.h"

#include <algorithm>
#include <vector>

namespace lorvane {

namespace {

// Decodes one UTF-8 sequence at `pos` and advances past it. A malformed byte yields U+FFFD and
// advances by one, so a broken name never stops the count.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  pos += length;
  return cp;
}

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x0410 && c <= 0x044F);
}

bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

void slashes_forward(std::string& path) {
  std::replace(path.begin(), path.end(), '\\', '/');
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

void remove_first_xml_extension(std::string& name) {
  // ".xml" is ASCII: lowering ASCII letters keeps every byte position of the name.
  std::string lowered = name;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t at = lowered.find(".xml");
  if (at != std::string::npos) name.erase(at, 4);
}

}  // namespace

DigitsAndLetters count_digits_and_letters(std::string_view text) {
  DigitsAndLetters counts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (is_digit(c)) ++counts.digits;
    if (is_letter(c)) ++counts.letters;
  }
  return counts;
}

std::optional<std::string> extract_file_name_pattern(std::string& path) {
  slashes_forward(path);
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  remove_first_xml_extension(name);
  std::replace(name.begin(), name.end(), '-', '_');
  std::replace(name.begin(), name.end(), ' ', '_');

  constexpr int kMinimumLetters = 4;
  constexpr int kConsideredParts = 4;
  std::optional<std::string> pattern;
  int best_letters = 0;
  int considered = 0;
  for (std::string& part : split(name, '_')) {
    if (considered == kConsideredParts) break;
    const int letters = count_digits_and_letters(part).letters;
    if (letters < kMinimumLetters) continue;
    ++considered;
    if (letters > best_letters) {
      best_letters = letters;
      pattern = std::move(part);
    }
  }
  return pattern;
}

std::optional<std::string> get_file_parent_folder_name(std::string& path) {
  slashes_forward(path);
  const std::vector<std::string> pieces = split(path, '/');
  if (pieces.size() <= 2) return std::nullopt;
  return pieces[pieces.size() - 2];
}

}  // namespace lorvane
