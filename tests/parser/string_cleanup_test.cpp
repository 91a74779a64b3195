#include "parser/string_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace lorvane {
namespace {

// Values longer than a 16-byte block, with what needs cleaning before, on and after the
// boundaries of the blocks the first check reads.
TEST(StringCleanupTest, LongValuesAroundBlockBoundaries) {
  const std::string a15(15, 'a');
  const std::string b16(16, 'b');
  const std::pair<std::string, std::string> cases[] = {
      {a15 + "x" + b16, a15 + "x" + b16},      // clean: left as it is
      {a15 + "  " + b16, a15 + " " + b16},     // two blanks across the first boundary
      {a15 + " x " + b16, a15 + " x " + b16},  // single blanks on both sides of it
      {b16 + b16 + "  c", b16 + b16 + " c"},   // two blanks in the tail after two blocks
      {b16 + "'" + a15, b16 + "\"" + a15},     // apostrophe in the second block
      {a15 + "&quot;" + b16 + "&quot;", a15 + "\"" + b16 + "\""},
      {"\"" + b16 + a15 + "\"", b16 + a15},  // enclosing quotes around a long text
      {b16 + a15 + "\n", b16 + a15},         // white space at the end only
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    string_cleanup(text);
    EXPECT_EQ(text, out) << in;
  }
}

// What needs cleaning, spelled out byte by byte: the model the block-wise check must agree with.
bool needs_no_cleanup(const std::string& text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  if (!text.empty() && (space(text.front()) || space(text.back()))) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' || c == '\'' || c == '"') return false;
    if (c == ' ' && i > 0 && text[i - 1] == ' ') return false;
  }
  return true;
}

// Every length up to past two blocks, with each mark, a single blank and two blanks at every
// position: the full blocks, the last partial block and the step between them.
TEST(StringCleanupTest, TheCleanCheckAgreesWithTheByteWiseModel) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const std::string mark : {"&", "'", "\"", " ", "  ", "\t"}) {
        std::string text(length, 'a');
        text.replace(at, std::min(mark.size(), length - at), mark.substr(0, length - at));
        EXPECT_EQ(is_clean_text(text), needs_no_cleanup(text)) << "[" << text << "]";
      }
    }
  }
}

// The view answers only where the cleanup takes nothing but the enclosing quotes off (or leaves
// the text as it is), and then with the cleanup's result. Every text of up to six bytes over the
// bytes the cleanup looks at is checked, beside the shapes a scanned attribute value takes.
TEST(StringCleanupTest, TheCleanedViewAgreesWithTheCleanup) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\"pcs\"", "pcs"},
      {"\"1-1\"", "1-1"},
      {"\"a\"", "a"},
      {"pcs", "pcs"},
      {"\"\"", std::nullopt},
      {"\" pcs\"", std::nullopt},
      {"\"a\"b\"", std::nullopt},
      {"\"a  b\"", std::nullopt},
      {"'pcs'", std::nullopt},
      {"\"&quot;x\"", std::nullopt},
      {" \"pcs\"", std::nullopt},
      {"\"pcs", std::nullopt},
  };
  for (const auto& [in, out] : cases) {
    const auto view = cleaned_in_place(in);
    EXPECT_EQ(view ? std::optional<std::string>(*view) : std::nullopt, out) << in;
  }
  const std::string alphabet = "a\"' &\t";
  std::string text;
  const auto check = [&](const auto& self, std::size_t length) -> void {
    if (const auto view = cleaned_in_place(text)) {
      std::string cleaned = text;
      string_cleanup(cleaned);
      EXPECT_EQ(std::string(*view), cleaned) << "[" << text << "]";
    }
    if (length == 6) return;
    for (const char c : alphabet) {
      text.push_back(c);
      self(self, length + 1);
      text.pop_back();
    }
  };
  check(check, 0);
}

}  // namespace
}  // namespace lorvane
