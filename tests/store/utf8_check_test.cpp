// A large text looked at in parts on several threads is outgoing exactly when it is as a whole,
// also where a letter of several bytes, or an ill-formed sequence, lies across a part's edge.
#include "store/utf8_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvane {
namespace {

TEST(Utf8Check, PartsOnThreadsAnswerAsTheWholeText) {
  const std::size_t size = (std::size_t{33} << 20) + 5;  // four parts of about 8 MB
  const auto filled = [&](const std::string& unit) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) text += unit;
    return text;
  };
  const std::string euros = filled("\xE2\x82\xAC");  // every edge falls inside a letter
  std::string cases_truncated = euros;
  cases_truncated[cases_truncated.size() / 2 + 1] = 'a';  // a letter cut short, mid-text
  std::string stray = filled("ab");
  stray[stray.size() / 4] = '\x82';  // a continuation byte without its lead, at an edge
  std::string nul_at_end = filled("x");
  nul_at_end.back() = '\0';
  struct Case {
    const char* name;
    const std::string& text;
    bool outgoing;
  };
  const std::string continuations(size, '\x80');
  const std::vector<Case> cases = {
      {"letters of three bytes", euros, true},
      {"a letter cut short", cases_truncated, false},
      {"a stray continuation", stray, false},
      {"a NUL at the end", nul_at_end, false},
      {"only continuation bytes", continuations, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(is_outgoing_text(c.text), c.outgoing) << c.name;
    for (unsigned threads : {2u, 3u, 4u, 8u})
      EXPECT_EQ(is_outgoing_text(c.text, threads), c.outgoing) << c.name << ", " << threads;
  }
}

}  // namespace
}  // namespace lorvane
