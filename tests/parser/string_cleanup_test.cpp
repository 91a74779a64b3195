#include "parser/string_cleanup.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace lorvane
