/*
 * Runs tables of inputs and expected results through three text helpers, printing the input when a
 * case fails.
 */
#include "store/utf8_text.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

// Space, tab, carriage return and line feed are trimmed at the ends, while blanks inside the text
// stay.
TEST(StripBlanks, RemovesOnlyTheBlanksAtEitherEnd) {
  const struct {
    std::string_view text, expected;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  key = value \r\n", "key = value"},
      {"a\tb", "a\tb"},
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},  // a no-break space is not a blank
  };
  for (const auto& c : cases) EXPECT_EQ(strip_blanks(c.text), c.expected) << c.text;
}

// Runs of spaces and spaces at the ends produce no empty pieces.
TEST(BlankSeparatedPieces, SplitsAtSingleBlanksOnly) {
  const struct {
    std::string_view text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"id ASC", {"id", "ASC"}},
      {"  a   b  ", {"a", "b"}},
      {"a\tb c", {"a\tb", "c"}},  // only the blank separates
  };
  for (const auto& c : cases) EXPECT_EQ(blank_separated_pieces(c.text), c.pieces) << c.text;
}

// Leftover characters void the whole result: "12x" gives nothing, not 12. A minus sign is
// accepted, a plus sign is not.
TEST(WholeNumber, TakesOnlyTheWholeTextAsANumber) {
  const std::pair<std::string_view, std::optional<int>> cases[] = {
      {"42", 42},
      {"-7", -7},
      {"0", 0},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"12x", std::nullopt},
      {"99999999999", std::nullopt},  // beyond an int
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(whole_number(text), expected) << text;
}

}  // namespace
}  // namespace lorvane
