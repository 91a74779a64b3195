#include "output/insert_statement.h"

#include <gtest/gtest.h>

#include "store/notation.h"

namespace lorvane {
namespace {

Value row(std::initializer_list<Value> values) {
  return Value::block(std::vector<Value>(values));
}

// With a conflict clause a row that strictly equals an earlier one is left out; letter case,
// kind and the split between values all count.
TEST(RowsToSend, DropsOnlyStrictDuplicates) {
  const std::vector<Value> rows = {
      row({Value::string("a"), Value::integer(1)}),
      row({Value::string("A"), Value::integer(1)}),
      row({Value::string("a"), Value::integer(1)}),
      row({Value::integer(1)}),
      row({Value::string("1")}),
      row({Value::string("a"), Value::string("b")}),
      row({Value::string("ab")}),
      row({Value::number(1.5), Value()}),
      row({Value::number(1.5), Value()}),
      row({Value::word("x")}),
      row({Value::string("x")}),
  };
  const std::vector<Value> kept = rows_to_send(rows, true);
  std::string text;
  for (const auto& r : kept) text += write(r) + "\n";
  EXPECT_EQ(text,
            "[\"a\" 1]\n[\"A\" 1]\n[1]\n[\"1\"]\n[\"a\" \"b\"]\n[\"ab\"]\n[1.5 none]\n[x]\n"
            "[\"x\"]\n");
  EXPECT_EQ(rows_to_send(rows, false).size(), rows.size());
}

}  // namespace
}  // namespace lorvane
