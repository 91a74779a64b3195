// How one table's rows are cut into statements for targets that take many rows per VALUES list.
#include "output/insert_sending.h"

#include <gtest/gtest.h>

#include "output/recording_statement.h"
#include "store/notation.h"

namespace lorvane {
namespace {

class RowListTarget : public testing::RecordingStatement {
 public:
  explicit RowListTarget(std::size_t per_insert) : per_insert_(per_insert) {}
  std::size_t rows_per_insert(std::size_t) const override { return per_insert_; }

 private:
  std::size_t per_insert_;
};

std::vector<Value> numbered_rows(int count) {
  std::vector<Value> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back(Value::block({Value::integer(i), Value::string("r" + std::to_string(i))}));
  return rows;
}

std::string placeholders(std::size_t rows) {
  std::string out;
  for (std::size_t i = 0; i < rows; ++i) out += i == 0 ? "(?,?)" : ",(?,?)";
  return out;
}

TEST(InsertSending, RowsAreCutIntoStatementsOfTheTargetsSize) {
  const InsertStatement insert{"t", {"id", "name"}, std::vector<std::string>{"id"}};
  struct Case {
    std::size_t per_insert;
    int rows;
    std::vector<std::size_t> statement_rows;  // rows in each statement sent
  };
  const Case cases[] = {
      {3, 1, {1}}, {3, 3, {3}}, {3, 4, {3, 1}}, {3, 7, {3, 3, 1}}, {1000, 5, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("per_insert=" + std::to_string(c.per_insert) + " rows=" + std::to_string(c.rows));
    RowListTarget target(c.per_insert);
    send_insert(target, insert, numbered_rows(c.rows));
    ASSERT_EQ(target.calls.size(), c.statement_rows.size());
    int next = 1;
    for (std::size_t s = 0; s < c.statement_rows.size(); ++s) {
      const auto& call = target.calls[s];
      const std::size_t n = c.statement_rows[s];
      // A lone row goes the ordinary way: one parameter row of its own values.
      EXPECT_EQ(call.sql, "INSERT INTO t (\"id\", \"name\")\n VALUES " + placeholders(n) +
                              "\n ON CONFLICT (\"id\")\n DO UPDATE SET \"id\" = EXCLUDED.\"id\", "
                              "\"name\" = EXCLUDED.\"name\"");
      ASSERT_EQ(call.rows.size(), 1u);
      std::string expected = "[";
      for (std::size_t i = 0; i < n; ++i, ++next)
        expected += (i ? " " : "") + std::to_string(next) + " \"r" + std::to_string(next) + "\"";
      EXPECT_EQ(write(call.rows[0]), expected + "]");
    }
  }
}

TEST(InsertSending, ArraysStayWhereRowListsCannotBeUsed) {
  const InsertStatement insert{"t", {"id", "name"}, std::nullopt};
  struct Case {
    const char* name;
    std::size_t per_insert;
    std::vector<Value> rows;
  };
  const Case cases[] = {
      {"the target takes arrays", 1, numbered_rows(4)},
      {"a row lacks a column",
       10,
       {Value::block({Value::integer(1), Value::string("a")}), Value::block({Value::integer(2)})}},
      {"a row is not a block", 10, {Value::integer(1), Value::integer(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowListTarget target(c.per_insert);
    send_insert(target, insert, c.rows);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].sql, "INSERT INTO t (\"id\", \"name\")\n VALUES (?,?)");
    EXPECT_EQ(target.calls[0].rows.size(), c.rows.size());
  }
}

TEST(InsertSending, ARefusalStopsTheTableAtTheRefusedStatement) {
  const InsertStatement insert{"t", {"id", "name"}, std::nullopt};
  RowListTarget target(2);
  target.refuse("(?,?),(?,?)", "refused");
  EXPECT_THROW(send_insert(target, insert, numbered_rows(5)), Error);
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace lorvane
