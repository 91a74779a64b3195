/*
 * Covers the step from a filled copy of the templates to a selected subsection. Slots are counted
 * per subsection, the distinct leading counts are gathered into a list of at most three, and that
 * list is used to colour the statistics, mark the best and set the current selection in the
 * session. The ranking tests build their statistics by hand, so they do not depend on the
 * counting; what they expect depends on the order in which sections and subsections are visited.
 */
#include "detect/template_statistics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {
namespace {

// Builds a block of alternating set-words and values, the form of a nested node. Unlike a map, a
// block can hold the same key more than once.
Value kv(std::vector<std::pair<std::string, Value>> pairs) {
  std::vector<Value> values;
  for (auto& [k, v] : pairs) {
    values.push_back(Value::set_word(k));
    values.push_back(v);
  }
  return Value::block(std::move(values));
}

// Builds a map, the form used for sections, subsections and statistics; a repeated key would keep
// one entry.
Value map_of(std::vector<std::pair<std::string, Value>> pairs) {
  Value m = Value::empty_map();
  for (auto& [k, v] : pairs) m.as_map().put(k, v);
  return m;
}

TEST(FillingDataTemplates, CountsScalarsAtEveryDepth) {
  // number filled, date unfilled (word none), id still #guid (an issue), kind a literal,
  // lot/price filled, lot/item/name unfilled, lot/item/guid filled with the file GUID.
  const Value templ = map_of({
      {"number", Value::string("12")},
      {"date", Value::word("none")},
      {"id", Value::issue("#guid")},
      {"kind", Value::string("notice")},
      {"lot", kv({{"price", Value::integer(5)},
                  {"item", kv({{"name", Value()}, {"guid", Value::string("ABC")}})}})},
  });
  // The two outer levels are section and subsection. The empty template checks that zero slots
  // give zero counts instead of a missing entry.
  const Value copy =
      map_of({{"tenders", map_of({{"notice", templ}, {"empty", Value::empty_map()}})}});

  const Value stats = calculate_filling_data_templates(copy);
  const Value notice = stats.as_map().get("tenders").as_map().get("notice");
  // The four are number, kind, price and guid; date, id and name make up the other three of the
  // seven. A literal such as kind counts as filled although no document supplied it.
  EXPECT_EQ(notice.as_map().get("filled-count").as_integer(), 4);
  EXPECT_EQ(notice.as_map().get("total-count").as_integer(), 7);
  const Value empty = stats.as_map().get("tenders").as_map().get("empty");
  EXPECT_EQ(empty.as_map().get("filled-count").as_integer(), 0);
  EXPECT_EQ(empty.as_map().get("total-count").as_integer(), 0);
}

// Counts in the order they are visited, and the list expected after the last one. The order
// matters, as the same counts can give a different list.
struct TopCase {
  std::vector<int> visited;
  std::vector<int> top;
  friend void PrintTo(const TopCase& c, std::ostream* os) {
    for (int v : c.visited) *os << v << ' ';
  }
};

class TopList : public ::testing::TestWithParam<TopCase> {};

TEST_P(TopList, KeepsAtMostThreeInDescendingOrder) {
  EXPECT_EQ(top_filled_counts(GetParam().visited), GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TopList,
    ::testing::Values(TopCase{{3, 5, 5, 4, 7, 1}, {7, 5, 5}},
                      // A count equal to every kept one is not added...
                      TopCase{{5, 5, 5}, {5}},
                      // ...but joins when it exceeds a smaller one.
                      TopCase{{3, 5, 5}, {5, 5, 3}},
                      // A count lower than all kept ones never joins, even with room left.
                      TopCase{{9, 2, 1}, {9}}, TopCase{{0, 0, 0, 0}, {0}},
                      TopCase{{1, 2, 3, 4, 5}, {5, 4, 3}}, TopCase{{}, {}}));

// The statistics of one section per entry: section -> subsection -> filled count.
struct Ranked : ::testing::Test {
  CapturedConsole out;
  Session session{out.console};

  // The total is fixed at 10 because ranking goes by the filled count. Sections and subsections
  // are put in the order listed, which is also the order they are visited in.
  Value stats_of(std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> s) {
    Value stats = Value::empty_map();
    for (auto& [section, subs] : s) {
      Value sm = Value::empty_map();
      for (auto& [sub, filled] : subs) {
        sm.as_map().put(sub, map_of({{"filled-count", Value::integer(filled)},
                                     {"total-count", Value::integer(10)}}));
      }
      stats.as_map().put(section, sm);
    }
    return stats;
  }
  static Value sub(const Value& stats, const std::string& section, const std::string& name) {
    return stats.as_map().get(section).as_map().get(name);
  }
  static Value color_of(const Value& stat) { return stat.as_map().get("color"); }
  static bool best(const Value& stat) { return stat.as_map().get("is-best").is_true(); }
  // The selection stored in the session, which is separate from the is-best marks: several
  // subsections can be marked, but one is current.
  std::string current() const {
    return session.parser_state.section_name.spelling() + "/" +
           session.parser_state.sub_section_name.spelling();
  }
};

TEST_F(Ranked, ColoursTheThreeBestAndSelectsTheFirst) {
  // Visited as 3, 5, 5, 4, 7, 1, these counts leave the list [7, 5, 5]. The 4 was in it for a
  // while, until 7 arrived, and so ends without a colour.
  Value stats = stats_of(
      {{"a", {{"s3", 3}, {"s5", 5}, {"t5", 5}}}, {"b", {{"s4", 4}, {"s7", 7}, {"s1", 1}}}});
  colorize_stat_and_find_best_sections(session, stats);
  const auto colors = rank_colors();

  EXPECT_TRUE(best(sub(stats, "b", "s7")));
  EXPECT_TRUE(equal(color_of(sub(stats, "b", "s7")), Value::tuple(colors[0])));
  // Both fives are met at ranks 2 and 3 and end with the third colour.
  EXPECT_TRUE(equal(color_of(sub(stats, "a", "s5")), Value::tuple(colors[2])));
  EXPECT_TRUE(equal(color_of(sub(stats, "a", "t5")), Value::tuple(colors[2])));
  for (const char* uncoloured : {"s3"})
    EXPECT_TRUE(color_of(sub(stats, "a", uncoloured)).is_none());
  EXPECT_TRUE(color_of(sub(stats, "b", "s4")).is_none());
  EXPECT_TRUE(color_of(sub(stats, "b", "s1")).is_none());
  EXPECT_FALSE(best(sub(stats, "a", "s5")));

  EXPECT_EQ(current(), "b/s7");
  EXPECT_EQ(out.text(), "Selected section: b\nSelected sub-section: s7\n");
  // A section takes the colour of the highest rank number met among its subsections.
  EXPECT_TRUE(equal(stats.as_map().get("a").as_map().get("color"), Value::tuple(colors[2])));
  EXPECT_TRUE(equal(stats.as_map().get("b").as_map().get("color"), Value::tuple(colors[0])));
  // The coloured statistics are also published in the session, where later code can read them.
  EXPECT_TRUE(equal(session.parser_state.morphology_statistics, stats));
}

TEST_F(Ranked, TiedBestAreAllMarkedAndTheLastBecomesCurrent) {
  // The list is just [6]: 2 is lower than all kept, and the second 6 equals all kept. Both sixes
  // match its first rank, and each one selected replaces the one before.
  Value stats = stats_of({{"a", {{"x", 6}, {"y", 2}}}, {"b", {{"z", 6}}}});
  colorize_stat_and_find_best_sections(session, stats);
  EXPECT_TRUE(best(sub(stats, "a", "x")));
  EXPECT_TRUE(best(sub(stats, "b", "z")));
  EXPECT_FALSE(best(sub(stats, "a", "y")));
  EXPECT_EQ(current(), "b/z");
  EXPECT_EQ(out.text(),
            "Selected section: a\nSelected sub-section: x\n"
            "Selected section: b\nSelected sub-section: z\n");
}

TEST_F(Ranked, AllZeroSelectsTheLastSubsectionOfTheLastSection) {
  Value stats = stats_of({{"a", {{"x", 0}, {"y", 0}}}, {"b", {{"z", 0}, {"w", 0}}}});
  colorize_stat_and_find_best_sections(session, stats);
  // w is put in after z, so the last one visited wins; alphabetical order would have ended on z.
  EXPECT_EQ(current(), "b/w");
  EXPECT_TRUE(best(sub(stats, "a", "x")));
}

TEST_F(Ranked, AnEqualPairInTheListGivesTheBestTheSecondColour) {
  // 3, 5, 5 keeps [5, 5, 3]: ranks 1 and 2 are both 5.
  Value stats = stats_of({{"a", {{"x", 3}, {"y", 5}, {"z", 5}}}});
  colorize_stat_and_find_best_sections(session, stats);
  const auto colors = rank_colors();
  EXPECT_TRUE(best(sub(stats, "a", "y")));
  // Rank 1 marks y as best and gives it the first colour, then rank 2 matches the same 5 and
  // replaces the colour. The best mark stays.
  EXPECT_TRUE(equal(color_of(sub(stats, "a", "y")), Value::tuple(colors[1])));
  EXPECT_TRUE(equal(color_of(sub(stats, "a", "x")), Value::tuple(colors[2])));
  // Both y and z match the best count, and z is visited later.
  EXPECT_EQ(current(), "a/z");
}

TEST_F(Ranked, NoSubsectionsSelectsNothing) {
  // A section without subsections adds no counts, so the list is empty and no rank is processed:
  // nothing is printed and the selection stays none.
  Value stats = stats_of({{"a", {}}});
  session.parser_state.section_name = Value();
  colorize_stat_and_find_best_sections(session, stats);
  EXPECT_TRUE(session.parser_state.section_name.is_none());
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace lorvane
