/*
 * Derives from a document's path two texts that can stand for it: a telling word of the file name
 * and the parent folder's name. Both routes first turn the path's backslashes into slashes in
 * place, so one separator serves either style. The file-name route then drops an extension,
 * unifies the word separators and compares the parts by letter count.
 */
#include "detect/file_name_rules.h"

#include <algorithm>
#include <vector>

#include "parser/character_classes.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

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
  // The first match goes wherever it stands, so a.xml.bak becomes a.bak.
  const std::size_t at = lowered.find(".xml");
  if (at != std::string::npos) name.erase(at, 4);
}

}  // namespace

DigitsAndLetters count_digits_and_letters(std::string_view text) {
  DigitsAndLetters counts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = decode_utf8(text, pos);
    if (is_digit_char(c)) ++counts.digits;
    if (is_letter_char(c)) ++counts.letters;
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
    // Only parts with enough letters use up the limit: 12_Invoice-2024 order.xml skips 12 and
    // 2024, then weighs Invoice (7) against order (5) and yields Invoice.
    if (considered == kConsideredParts) break;
    const int letters = count_digits_and_letters(part).letters;
    if (letters < kMinimumLetters) continue;
    ++considered;
    // Strictly greater, so of parts with equally many letters the earliest stays.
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
  // /in/a.xml splits into an empty piece, in and a.xml, which gives in; in/a.xml has two pieces
  // and gives none.
  if (pieces.size() <= 2) return std::nullopt;
  return pieces[pieces.size() - 2];
}

}  // namespace lorvane
