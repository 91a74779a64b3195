#include "parser/chain_text.h"

#include <gtest/gtest.h>

#include "store/value.h"

namespace lorvane {
namespace {

// A step: a name to push, or "-" to pop.
struct ChainCase {
  const char* name;
  std::vector<const char*> steps;
  const char* text;
};

const ChainCase kChainCases[] = {
    {"empty", {}, ""},
    {"one name", {"Export"}, "Export"},
    {"names joined by blanks", {"Export", "Lot", "maxPrice"}, "Export Lot maxPrice"},
    {"pop returns to the shorter chain", {"a", "Bb", "c", "-", "D"}, "a Bb D"},
    {"pop of an empty chain does nothing", {"-", "a"}, "a"},
    {"non-ASCII names fold as the whole text", {"Заявка", "ЛОТ", "-", "Цена"}, "Заявка Цена"},
    {"back to ASCII after popping the non-ASCII name", {"a", "Ёж", "-", "B"}, "a B"},
    {"a name holding a blank", {"r", "a B"}, "r a B"},
    {"empty name", {"", "x"}, " x"},
    // A chain met again is found through what followed it last time: a different name must not
    // take the remembered node.
    {"sibling other than last time", {"a", "b", "-", "c", "-", "-", "a", "b", "-", "d"}, "a d"},
    {"same name under another parent", {"x", "n", "-", "-", "y", "n"}, "y n"},
    {"same chain again after popping to the top", {"a", "B", "-", "-", "a", "B"}, "a B"},
    {"name differing only in case from the last one", {"r", "a", "-", "A"}, "r A"},
};

TEST(ChainTextTest, TextFoldedFormAndItsHashFollowPushesAndPops) {
  for (const auto& c : kChainCases) {
    ChainText chain;
    std::vector<std::string> stack;
    for (const char* step : c.steps) {
      if (std::string_view(step) == "-") {
        chain.pop();
        if (!stack.empty()) stack.pop_back();
      } else {
        chain.push(step);
        stack.emplace_back(step);
      }
    }
    EXPECT_EQ(chain.text(), c.text) << c.name;
    EXPECT_EQ(chain.depth(), stack.size()) << c.name;
    const std::string folded = fold_case(c.text);
    EXPECT_EQ(chain.folded(), folded) << c.name;
    // The hash kept in step must be the hash of the text, or the tables miss the chain.
    const HashedText key = chain.folded_key();
    EXPECT_EQ(key.text, folded) << c.name;
    EXPECT_EQ(key.hash, text_hash(folded)) << c.name;

    ChainText assigned;
    assigned.push("stale");
    assigned.assign(stack);
    EXPECT_EQ(assigned.text(), chain.text()) << c.name;
    EXPECT_EQ(assigned.folded_key().hash, key.hash) << c.name;
  }
}

// The chains kept between scans: clear() goes back to the empty chain and keeps them, reset()
// drops them; either way the next pushes build the same texts.
TEST(ChainTextTest, ChainsKeptOrDroppedBetweenScans) {
  ChainText chain;
  chain.push("Export");
  chain.push("Lot");
  const std::size_t known = chain.node_count();
  chain.clear();
  EXPECT_EQ(chain.depth(), 0u);
  EXPECT_EQ(chain.text(), "");
  chain.push("Export");
  chain.push("Lot");
  EXPECT_EQ(chain.node_count(), known);
  EXPECT_EQ(chain.folded(), "export lot");
  chain.reset();
  EXPECT_EQ(chain.node_count(), 1u);
  EXPECT_EQ(chain.text(), "");
  chain.push("Lot");
  EXPECT_EQ(chain.folded_key().hash, text_hash("lot"));
}

}  // namespace
}  // namespace lorvane
