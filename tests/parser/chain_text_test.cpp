#include "parser/chain_text.h"
#include "parser/hashed_text.h"

#include <gtest/gtest.h>

#include <string>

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
    // A name that is not valid UTF-8: the whole text folds its ASCII letters only.
    {"name not valid UTF-8 beside a non-ASCII one", {"ЛОТ", "B\xC3", "Цена"}, "ЛОТ B\xC3 Цена"},
    {"name not valid UTF-8 popped again", {"ЛОТ", "B\xC3", "-", "Цена"}, "ЛОТ Цена"},
};

// The ignore key: the names folded one by one and joined.
std::string names_folded(const std::vector<std::string>& stack) {
  std::string key;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) key += ' ';
    key += fold_case(stack[i]);
  }
  return key;
}

// Names are compared in overlapping words up to 16 bytes: a difference in any byte, at every
// length on both sides of the word sizes, must show.
TEST(ChainTextTest, NamesDifferingInOneByteAreNotTheSame) {
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string a(length, 'n');
    EXPECT_TRUE(same_bytes(a, std::string(a))) << length;
    EXPECT_FALSE(same_bytes(a, a + "n")) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string b = a;
      b[at] = 'm';
      EXPECT_FALSE(same_bytes(a, b)) << length << " at " << at;
    }
  }
}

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
    EXPECT_TRUE(key.equals(folded)) << c.name;
    EXPECT_EQ(key.hash, text_hash(folded)) << c.name;
    // Compared through the nodes: a text one byte off is another text.
    EXPECT_FALSE(key.equals(folded + " ")) << c.name;
    EXPECT_FALSE(key.equals(" " + folded)) << c.name;
    if (!folded.empty()) {
      EXPECT_FALSE(key.equals(folded.substr(1))) << c.name;
      std::string other = folded;
      other.back() = other.back() == 'q' ? 'r' : 'q';
      EXPECT_FALSE(key.equals(other)) << c.name;
    }
    const std::string ignore = names_folded(stack);
    EXPECT_EQ(chain.ignore_text(), ignore) << c.name;
    EXPECT_TRUE(chain.ignore_key().equals(ignore)) << c.name;
    EXPECT_EQ(chain.ignore_key().hash, text_hash(ignore)) << c.name;
    EXPECT_EQ(chain.keys_agree(), ignore == folded) << c.name;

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

// The caps hold in the middle of a scan: the chains besides the current one are dropped when
// they pass it, and the current chain goes on as it was, however deep.
TEST(ChainTextTest, CapsHoldDuringAScanAndSpareTheCurrentChain) {
  ChainText chain(10, 1000);
  std::vector<std::string> stack;
  for (int i = 0; i < 50; ++i) {
    stack.push_back("N" + std::to_string(i));
    chain.push(stack.back());
  }
  EXPECT_EQ(chain.node_count(), 51u);  // a deep chain is all current
  for (int i = 0; i < 100; ++i) {
    chain.push("leaf" + std::to_string(i));
    chain.pop();
    EXPECT_LE(chain.node_count(), 51u + 11u + 1u);
  }
  EXPECT_EQ(chain.depth(), 50u);
  chain.push("Leaf");
  stack.push_back("Leaf");
  EXPECT_EQ(chain.folded_key().hash, text_hash(names_folded(stack)));
  EXPECT_TRUE(chain.folded_key().equals(names_folded(stack)));
  chain.pop();
  chain.pop();
  stack.pop_back();
  stack.pop_back();
  EXPECT_EQ(chain.text(),
            "N0 N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N11 N12 N13 N14 N15 N16 N17 N18 N19 "
            "N20 N21 N22 N23 N24 N25 N26 N27 N28 N29 N30 N31 N32 N33 N34 N35 N36 "
            "N37 N38 N39 N40 N41 N42 N43 N44 N45 N46 N47 N48");
  EXPECT_TRUE(chain.folded_key().equals(names_folded(stack)));

  // The bytes of the names count as well.
  ChainText small(1000, 100);
  for (int i = 0; i < 100; ++i) {
    small.push(std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i));
    small.pop();
    EXPECT_LE(small.text_bytes(), 100u + 2 * 43u);
  }
  // Between scans likewise.
  small.clear();
  EXPECT_LE(small.text_bytes(), 100u);
}

}  // namespace
}  // namespace lorvane
