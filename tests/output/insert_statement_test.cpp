#include "output/insert_statement.h"

#include <gtest/gtest.h>

#include <limits>

#include "store/notation.h"

namespace lorvane {
namespace {

Value row(std::initializer_list<Value> values) {
  return Value::block(std::vector<Value>(values));
}

// With a conflict clause a row that strictly equals an earlier one is left out; letter case,
// kind (a word's too) and the split between values all count.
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
      row({Value::word("x")}),
      row({Value::word("X")}),
      row({Value::set_word("x")}),
      row({Value::lit_word("x")}),
  };
  const std::vector<Value> kept = rows_to_send(rows, true);
  std::string text;
  for (const auto& r : kept) text += write(r) + "\n";
  EXPECT_EQ(text,
            "[\"a\" 1]\n[\"A\" 1]\n[1]\n[\"1\"]\n[\"a\" \"b\"]\n[\"ab\"]\n[1.5 none]\n[x]\n"
            "[\"x\"]\n[X]\n[x:]\n['x]\n");
  EXPECT_EQ(rows_to_send(rows, false).size(), rows.size());
}

// Floats are the same when they write alike: every NaN is one, 0.0 and -0.0 are two, and a
// float is never an integer or a logic value.
TEST(RowsToSend, FloatsCompareAsTheyWrite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Value> rows = {
      row({Value::number(nan)}),       row({Value::number(-nan)}), row({Value::number(0.0)}),
      row({Value::number(-0.0)}),      row({Value::number(0.0)}),  row({Value::number(1.0)}),
      row({Value::integer(1)}),        row({Value::logic(true)}),  row({Value::logic(true)}),
      row({Value::number(0.1 + 0.2)}), row({Value::number(0.3)}),
  };
  std::string text;
  for (const auto& r : rows_to_send(rows, true)) text += write(r) + " ";
  EXPECT_EQ(text, "[1.#NaN] [0.0] [-0.0] [1.0] [1] [true] [0.30000000000000004] [0.3] ");
}

// A table far larger than the first hash table, with every row repeated: each row's first
// occurrence stays, in order, alone and with threads that hash and compare parts of it. Rows
// that differ only in a value's kind or letter case are not repeats.
TEST(RowsToSend, LargeTableKeepsFirstOccurrences) {
  const auto numbered = [](int i) {
    const int n = i % 700;
    const Value first = n % 3 == 0   ? Value::integer(n)
                        : n % 3 == 1 ? Value::number(n)
                                     : Value::string(std::to_string(n));
    return row({first, Value::string((i / 700) % 2 == 0 ? "e" : "E")});
  };
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<Value> rows;
    for (int i = 0; i < 7000; ++i) rows.push_back(numbered(i));
    drop_repeated_rows(rows, threads);
    ASSERT_EQ(rows.size(), 1400U);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(write(rows[i]), write(numbered(static_cast<int>(i))));
    }
  }
}

}  // namespace
}  // namespace lorvane
