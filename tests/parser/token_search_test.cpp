#include "parser/token_search.h"

#include <gtest/gtest.h>

#include <string>

namespace lorvane {
namespace {

// The searches read sixteen bytes at a time: every placement of the end and of a marked byte
// around those blocks must give what a byte-by-byte reading gives.
TEST(TokenSearchTest, TokenEndAndItsBitsAtEveryPlacement) {
  const std::string marks = " :=/vVxX\x1a\x0f";  // the last two fold onto ':' and '/' in SIMD
  for (std::size_t length = 0; length < 40; ++length) {
    for (std::size_t mark_at = 0; mark_at < 40; ++mark_at) {
      for (const char mark : marks) {
        std::string text(length, 'a');
        if (mark_at < text.size()) text[mark_at] = mark;
        text += ">b:c =";  // marks after the end must not count
        unsigned bits = 0;
        const std::size_t end = find_token_end(text, 0, bits);
        ASSERT_EQ(end, length) << length << " " << mark_at;
        ASSERT_EQ(bits, token_bits_of(std::string_view(text).substr(0, length)))
            << length << " " << mark_at << " " << int(mark);
      }
    }
    unsigned bits = 0;
    const std::string open(length, 'a');
    EXPECT_EQ(find_token_end(open, 0, bits), length);
    EXPECT_EQ(bits, 0u);
  }
}

TEST(TokenSearchTest, NextLessThanAtEveryPlacement) {
  for (std::size_t length = 0; length < 40; ++length) {
    for (std::size_t from = 0; from <= length; ++from) {
      std::string text(length, 'x');
      EXPECT_EQ(find_lt(text, from), length);
      text += "<y<";
      EXPECT_EQ(find_lt(text, from), length);
    }
  }
}

}  // namespace
}  // namespace lorvane
