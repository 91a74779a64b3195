#include "store/value.h"

#include <gtest/gtest.h>

namespace lorvane {

TEST(ValueTest, RelaxedAndStrictEquality) {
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
  m.put(Value::word("A"), Value::integer(3));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.entries()[0].key.spelling(), "a");
  EXPECT_TRUE(m.entries()[0].key.is_word());
  EXPECT_EQ(m.get("a").as_integer(), 3);
  m.remove("a");
  EXPECT_EQ(m.get("b").as_integer(), 2);
  EXPECT_TRUE(m.get("a").is_none());
}

TEST(ValueTest, CopyIsShallowDeepCopyIsNot) {
  Value inner = Value::block({Value::integer(1)});
  Value outer = Value::block({inner});
  Value shallow = copy(outer);
  Value deep = deep_copy(outer);
  inner.as_block().push_back(Value::integer(2));
  EXPECT_EQ(shallow.as_block().values[0].as_block().size(), 2u);
  EXPECT_EQ(deep.as_block().values[0].as_block().size(), 1u);
}

}  // namespace lorvane
