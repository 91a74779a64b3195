/*
 * Checks which values of a template set_all_values_to_none_for_data keeps and which it resets.
 * Templates are blocks of alternating keys and values built by kv, and after picks out the value
 * behind a key, so nested results are reached by chaining calls to it.
 */
#include <gtest/gtest.h>

#include "store/template_values.h"

namespace lorvane {
namespace {

// Pair n, counted from zero, lands at positions 2n and 2n + 1; the tests that index values()
// directly rely on this.
Value kv(std::vector<std::pair<std::string, Value>> pairs) {
  std::vector<Value> values;
  for (auto& [key, value] : pairs) {
    values.push_back(Value::set_word(key));
    values.push_back(value);
  }
  return Value::block(std::move(values));
}

// Returns the value after the first matching key, as a reference into the block, so the block must
// outlive it. A missing key throws, which keeps it distinct from a key whose value is none.
const Value& after(const Value& block, std::string_view key) {
  const auto& values = block.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); ++i)
    if (values[i].is_set_word() && equal_ignoring_case(values[i].spelling(), key))
      return values[i + 1];
  throw std::runtime_error("no key " + std::string(key));
}

TEST(SetAllValuesToNoneForData, KeepsTagAndIssueKeysAtAnyDepthAndResetsTheRest) {
  Value line = kv(
      {{"ID", Value::string("7")}, {"price", Value::integer(5)}, {"tag", Value::string("line")}});
  Value tmpl = kv({{"id", Value::issue("guid")},
                   {"tag", Value::string("order")},
                   {"name", Value::string("x")},
                   {"when", Value::date(Date{2024, 1, 31})},
                   {"lines", line}});
  tmpl.as_block().values()[5].set_new_line(true);  // "name" begins a line

  Value out = set_all_values_to_none_for_data(tmpl);

  EXPECT_TRUE(strict_equal(after(out, "id"), Value::issue("guid")));
  EXPECT_TRUE(strict_equal(after(out, "tag"), Value::string("order")));
  EXPECT_TRUE(after(out, "name").is_none());
  EXPECT_TRUE(after(out, "when").is_none());
  const Value& lines = after(out, "lines");
  ASSERT_TRUE(lines.is_block());
  // "id" is an issue key at the root, so the nested ID keeps its value too (any letter case).
  EXPECT_TRUE(strict_equal(after(lines, "id"), Value::string("7")));
  EXPECT_TRUE(after(lines, "price").is_none());
  EXPECT_TRUE(strict_equal(after(lines, "tag"), Value::string("line")));
  // Position 4 is the key name and position 5 its value, now none; the new-line mark set on that
  // value beforehand survives the reset.
  EXPECT_TRUE(out.as_block().values()[4].is_set_word());
  EXPECT_TRUE(out.as_block().values()[5].new_line());

  // The template itself is left as it was.
  EXPECT_TRUE(strict_equal(after(tmpl, "name"), Value::string("x")));
  EXPECT_TRUE(strict_equal(after(line, "price"), Value::integer(5)));
}

TEST(SetAllValuesToNoneForData, IssueKeyFoundOnlyDeepInsideAppliesAtTheRootToo) {
  Value tmpl = kv({{"ref", Value::string("r")},
                   {"node", kv({{"ref", Value::issue("uuid")}, {"qty", Value::integer(1)}})}});
  // ref occurs twice but holds an issue only in the nested node, and it is listed once. That is
  // enough for the root's ref to keep "r".
  EXPECT_EQ(get_list_of_words_with_hashes_for_subsection(tmpl), std::vector<std::string>{"ref"});
  Value out = set_all_values_to_none_for_data(tmpl);
  EXPECT_TRUE(strict_equal(after(out, "ref"), Value::string("r")));
  EXPECT_TRUE(after(after(out, "node"), "qty").is_none());
}

TEST(SetAllValuesToNoneForData, WalksBlocksOfNodeInstances) {
  Value tmpl = kv(
      {{"items", Value::block({kv({{"a", Value::integer(1)}}), kv({{"a", Value::integer(2)}})})}});
  Value out = set_all_values_to_none_for_data(tmpl);
  const auto& items = after(out, "items").as_block().values();
  // Stops the test before the indexing below if an item is missing.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(after(items[0], "a").is_none());
  EXPECT_TRUE(after(items[1], "a").is_none());
}

}  // namespace
}  // namespace lorvane
