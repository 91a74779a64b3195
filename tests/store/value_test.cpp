/*
 * Checks how values compare, act as map keys, and are copied, moved and assigned. The assignment
 * tests judge results mostly by strict_equal, and write supplies readable text for messages and
 * for one nested result.
 */
#include "store/value.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/notation.h"

namespace lorvane {

TEST(ValueTest, RelaxedAndStrictEquality) {
  // The relaxed comparison ignores letter case, word against set-word, and integer against float.
  // The strict one tells case and word kind apart.
  EXPECT_TRUE(equal(Value::string("Abc"), Value::string("aBC")));
  EXPECT_FALSE(strict_equal(Value::string("Abc"), Value::string("aBC")));
  EXPECT_TRUE(equal(Value::word("job-number"), Value::set_word("Job-Number")));
  EXPECT_FALSE(strict_equal(Value::word("job-number"), Value::set_word("job-number")));
  EXPECT_TRUE(equal(Value::integer(12), Value::number(12.0)));
  EXPECT_TRUE(equal(Value::word("Заказ"), Value::word("заказ")));
}

TEST(ValueTest, MapKeysIgnoreCaseAndKeepInsertionOrder) {
  Map m;
  m.put(Value::set_word("a"), Value::integer(1));
  m.put(Value::word("b"), Value::integer(2));
  // A matches the existing a, so only the value changes to 3; the entry keeps its first spelling
  // and place, and the size stays 2.
  m.put(Value::word("A"), Value::integer(3));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.entries()[0].key.spelling(), "a");
  EXPECT_TRUE(m.entries()[0].key.is_word());
  EXPECT_EQ(m.get("a").as_integer(), 3);
  // Removing the first entry must not disturb the lookup of the one after it. Looking up an absent
  // key gives none.
  m.remove("a");
  EXPECT_EQ(m.get("b").as_integer(), 2);
  EXPECT_TRUE(m.get("a").is_none());
}

TEST(ValueTest, CopyIsShallowDeepCopyIsNot) {
  Value inner = Value::block({Value::integer(1)});
  Value outer = Value::block({inner});
  Value shallow = copy(outer);
  Value deep = deep_copy(outer);
  // The shallow copy still shares inner's block and sees the second element; the deep copy has its
  // own block and stays at one.
  inner.as_block().push_back(Value::integer(2));
  EXPECT_EQ(shallow.as_block().values()[0].as_block().size(), 2u);
  EXPECT_EQ(deep.as_block().values()[0].as_block().size(), 1u);
}

// Copies, moves and assignments between every pair of payload forms (inline and behind the
// pointer), also from a value that lives inside the one assigned to.
TEST(ValueTest, CopiesMovesAndAssignmentsKeepEveryPayload) {
  const std::vector<Value> samples = {
      Value(),
      Value::integer(-7),
      Value::number(2.5),
      Value::word("Lot"),
      Value::time(TimeOfDay{1, 2, 3, 4}),
      Value::string("a text longer than the small-string buffer"),
      Value::file("notice.xml"),
      Value::date(Date{2024, 4, 14}),
      Value::block({Value::integer(1), Value::string("x")}),
      Value::empty_map(),
  };
  for (const Value& a : samples) {
    for (const Value& b : samples) {
      // Starting from a makes the assignment replace an existing payload, whichever form it has.
      Value target = a;
      target = b;
      EXPECT_TRUE(strict_equal(target, b)) << write(a) << " <- " << write(b);
      Value source = b;
      Value moved = a;
      moved = std::move(source);
      EXPECT_TRUE(strict_equal(moved, b));
      EXPECT_TRUE(source.is_none());  // NOLINT(bugprone-use-after-move): the moved-from state
    }
    Value self = a;
    const Value& same = self;
    // Assigns the value to itself through a reference; the payload must survive.
    self = same;
    EXPECT_TRUE(strict_equal(self, a));
    Value built(std::move(self));
    EXPECT_TRUE(strict_equal(built, a));
  }
  // The block held only by the value is replaced by one of its own elements.
  Value outer = Value::block({Value::block({Value::string("inner")})});
  // The source lives inside the block that the assignment lets go, so releasing the old payload
  // before taking the new one would destroy the source. The move below has the same hazard.
  outer = outer.as_block().values()[0];
  EXPECT_EQ(write(outer), "[\"inner\"]");
  Value again = Value::block({Value::string("kept")});
  again = std::move(again.as_block().values()[0]);
  EXPECT_EQ(again.text(), "kept");
}

}  // namespace lorvane
