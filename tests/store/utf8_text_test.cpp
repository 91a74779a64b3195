#include "store/utf8_text.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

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

}  // namespace
}  // namespace lorvane
