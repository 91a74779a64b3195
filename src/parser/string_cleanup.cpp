#include "parser/string_cleanup.h"

#include <algorithm>
#include <string_view>

namespace lorvane {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool starts_with_quot_entity(std::string_view text, std::size_t i) {
  static constexpr std::string_view entity = "&quot;";
  if (i + entity.size() > text.size()) return false;
  for (std::size_t j = 0; j < entity.size(); ++j) {
    char c = text[i + j];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != entity[j]) return false;
  }
  return true;
}

// Whether the cleanup would leave the text as it is: no entity or quote to turn or strip, no
// white space at the ends, no two blanks in a row. Most values pass this one scan.
bool already_clean(std::string_view text) {
  if (text.empty()) return true;
  if (is_ascii_space(text.front()) || is_ascii_space(text.back())) return false;
  char previous = '\0';
  for (const char c : text) {
    if (c == '&' || c == '\'' || c == '"' || (c == ' ' && previous == ' ')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

void string_cleanup(std::string& text) {
  if (already_clean(text)) return;
  // 1-2: &quot; (any case) and apostrophes become double quotes.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&' && starts_with_quot_entity(text, i)) {
      out += '"';
      i += 6;
    } else {
      out += text[i] == '\'' ? '"' : text[i];
      ++i;
    }
  }
  // 3: trim white space at both ends.
  std::size_t begin = 0;
  std::size_t end = out.size();
  while (begin < end && is_ascii_space(out[begin])) ++begin;
  while (end > begin && is_ascii_space(out[end - 1])) --end;
  // 4: collapse runs of blanks (U+0020 only); the ends hold no blank after step 3.
  text.clear();
  for (std::size_t i = begin; i < end; ++i) {
    if (out[i] == ' ' && !text.empty() && text.back() == ' ') continue;
    text += out[i];
  }
  // 5: one pair of enclosing quotes with something between them and no other quote inside.
  if (text.size() >= 3 && text.front() == '"' && text.back() == '"' &&
      std::count(text.begin(), text.end(), '"') == 2) {
    text = text.substr(1, text.size() - 2);
  }
}

}  // namespace lorvane
