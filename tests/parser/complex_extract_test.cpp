// The extraction index answers a word key as a scan of the section's entries does: the first
// entry that names the key in any letter case wins, only word entries match a word key, and an
// entry extracts only with a non-empty block of acceptors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/console.h"
#include "core/session.h"
#include "parser/complex_extract.h"
#include "store/notation.h"

namespace lorvane::testing {
namespace {

TEST(ExtractIndex, AnswersWordKeysAsTheScanDoes) {
  std::ostringstream out;
  Console console{out};
  Session session{console};
  const ReadResult rules = read(
      "notice: [a: [x: [1]] B: [x: [1]] b: [] d: [] e: 5 \"f\" [x: [1]] g: [x: [1]] G: []] "
      "other: [a: []]");
  ASSERT_TRUE(rules.ok());
  session.project_state.complex_extract_rules = map_from_pairs(rules.value);
  const char* keys[] = {"a", "A", "b", "B", "d", "e", "f", "g", "G", "missing"};
  for (const char* section : {"notice", "NOTICE", "other", "unknown"}) {
    session.parser_state.section_name = Value::word(section);
    ExtractIndex index;
    for (const char* spelling : keys) {
      for (const Value& key : {Value::set_word(spelling), Value::word(spelling)}) {
        bool usable = false;
        const bool indexed = index.extracts(session, key, usable);
        ASSERT_TRUE(usable);
        EXPECT_EQ(indexed, is_complex_extract_rule_exists_for_tag(session, key))
            << section << " " << spelling;
      }
    }
  }
  // Without a section word the index cannot answer, and the scan finds nothing.
  session.parser_state.section_name = Value();
  ExtractIndex index;
  bool usable = true;
  EXPECT_FALSE(index.extracts(session, Value::set_word("a"), usable));
  EXPECT_FALSE(usable);
}

TEST(ExtractIndex, FollowsANewSectionAndNewRules) {
  std::ostringstream out;
  Console console{out};
  Session session{console};
  session.project_state.complex_extract_rules =
      map_from_pairs(read("notice: [a: [x: [1]]] other: [b: [x: [1]]]").value);
  session.parser_state.section_name = Value::word("notice");
  ExtractIndex index;
  bool usable = false;
  EXPECT_TRUE(index.extracts(session, Value::set_word("a"), usable));
  session.parser_state.section_name = Value::word("other");
  EXPECT_FALSE(index.extracts(session, Value::set_word("a"), usable));
  EXPECT_TRUE(index.extracts(session, Value::set_word("b"), usable));
  session.project_state.complex_extract_rules = map_from_pairs(read("other: [b: []]").value);
  EXPECT_FALSE(index.extracts(session, Value::set_word("b"), usable));
}

}  // namespace
}  // namespace lorvane::testing
