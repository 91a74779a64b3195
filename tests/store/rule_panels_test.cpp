// The rule editors' panel reading: the texts of a panel's fields, as a user leaves them, and
// the section content each rule file's generator receives (compared in written form).
#include "store/rule_panels.h"

#include <gtest/gtest.h>

#include "store/notation.h"

namespace lorvane {
namespace {

std::string written(const Value& v) {
  Value copy = deep_copy(v);
  return write(copy);
}

struct RowsCase {
  const char* name;
  std::vector<PanelRow> rows;
  const char* grow;         // the grow editor's reading
  const char* constraints;  // the constraints editor's reading
};

TEST(RulePanels, GrowAndConstraintRows) {
  const RowsCase cases[] = {
      {"empty rows are left out", {{"", ""}, {"lot", ""}, {"", "lot"}}, "[]", "[]"},
      {"one piece", {{"lot", "lot"}}, R"([lot: ["lot"]])", "[lot: [lot]]"},
      {"pieces between blanks",
       {{"items", "number lot_number"}},
       R"([items: ["number" "lot_number"]])",
       "[items: [number lot_number]]"},
      {"value trimmed", {{"lot", "  lot  "}}, R"([lot: ["lot"]])", "[lot: [lot]]"},
      {"a key with a blank is no grow key, a trimmed constraint key",
       {{" lots", "number"}},
       "[]",
       "[lots: [number]]"},
      {"a repeated key keeps its first place and its last value",
       {{"a", "x"}, {"b", "y"}, {"a", "z"}},
       R"([a: ["z"] b: ["y"]])",
       "[a: [z] b: [y]]"},
      {"a key that is not a name is left out",
       {{"a[b", "x"}, {"ok", "y"}},
       R"([ok: ["y"]])",
       "[ok: [y]]"},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(read_grow_rules_panel(c.rows)), c.grow);
    EXPECT_EQ(written(read_db_constraints_panel(c.rows)), c.constraints);
  }
}

TEST(RulePanels, ConstraintWordsThatAreNotNamesDropTheRow) {
  EXPECT_EQ(written(read_db_constraints_panel({{"t", "a \"b\""}, {"u", "c"}})), "[u: [c]]");
}

TEST(RulePanels, CastingRowsAndKeptKeys) {
  const Value current =
      read("integer-list: [[to-integer to-float] [old]] date-list: [[to-date] [d]]").value;
  struct Case {
    const char* name;
    CastingPanel panel;
    const char* expected;
  } cases[] = {
      {"the example of the editor",
       {"price count", "", " "},
       "[integer-list: [[to-integer to-float] [price count]] float-list: [[to-float] []] "
       "bool-list: [[reduce to-word] []] date-list: [[to-date] [d]]]"},
      {"all three",
       {"year", "max_price price", "is_drug"},
       "[integer-list: [[to-integer to-float] [year]] float-list: [[to-float] [max_price price]] "
       "bool-list: [[reduce to-word] [is_drug]] date-list: [[to-date] [d]]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(read_tag_casting_panel(c.panel, current)), c.expected);
  }
}

TEST(RulePanels, InjectionFieldsRowsAndKeptKeys) {
  const Value current = read("enumerate-nodes: [x] change-value-for-this-tag: [a b]").value;
  InjectionPanel panel;
  panel.inject_tag_to_every_children = "number";
  panel.enumerate_nodes = " ";
  panel.recipients = {{"lot_number", "item"}, {"", "lot"}, {"price", ""}, {"tag", "a b"}};
  std::vector<std::string> problems;
  EXPECT_EQ(written(read_injection_rules_panel(panel, current, &problems)),
            "[inject-tag-to-every-children: [number] enumerate-nodes: [] "
            "injection-tag-and-recipients: [lot_number: [item] tag: [a b]] "
            "change-value-for-this-tag: [a b]]");
  EXPECT_TRUE(problems.empty());

  // A field that does not read leaves its key empty and is named.
  panel.enumerate_nodes = "[unclosed";
  const Value read_back = read_injection_rules_panel(panel, current, &problems);
  EXPECT_EQ(written(lookup(read_back, "enumerate-nodes")), "[]");
  EXPECT_EQ(problems, std::vector<std::string>{"enumerate-nodes"});
}

TEST(RulePanels, KeyNameFromSelection) {
  const std::string line = "number: none order-id: none";
  struct Case {
    std::size_t start, end;
    std::optional<std::string> key;
  } cases[] = {
      {13, 21, "order-id"},    // the selected word reaches the ":" after it
      {0, 5, std::nullopt},    // six characters from the start: no ":" within reach
      {0, 6, "number"},        // the word selected from the first character
      {13, 14, "order-id"},    // one character: the length is the end position
      {40, 45, std::nullopt},  // outside the text
      {5, 5, std::nullopt},    // nothing selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    EXPECT_EQ(key_name_from_selection(line, c.start, c.end), c.key);
  }
  // Positions count characters, not bytes.
  EXPECT_EQ(key_name_from_selection("имя: none цена: none", 10, 14), "цена");
}

}  // namespace
}  // namespace lorvane
