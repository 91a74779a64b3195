// How one table's rows are cut into statements for targets that take many rows per VALUES list.
#include "output/insert_sending.h"

#include <gtest/gtest.h>

#include "output/recording_statement.h"
#include "store/notation.h"

namespace lorvane {
namespace {

class RowListTarget : public testing::RecordingStatement {
 public:
  explicit RowListTarget(std::size_t per_insert, bool refuses_repeated_keys = false)
      : per_insert_(per_insert), refuses_repeated_keys_(refuses_repeated_keys) {}
  std::size_t rows_per_insert(std::size_t) const override { return per_insert_; }
  bool upsert_refuses_repeated_keys() const override { return refuses_repeated_keys_; }

 private:
  std::size_t per_insert_;
  bool refuses_repeated_keys_;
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
  const InsertStatement plain{"t", {"id", "name"}, std::nullopt};
  const InsertStatement upsert{"t", {"id", "name"}, std::vector<std::string>{"ID"}};
  auto pair = [](Value a, Value b) { return Value::block({std::move(a), std::move(b)}); };
  struct Case {
    const char* name;
    const InsertStatement& insert;
    std::size_t per_insert;
    bool refuses_repeated_keys;
    std::vector<Value> rows;
  };
  const Case cases[] = {
      {"the target takes arrays", plain, 1, false, numbered_rows(4)},
      {"a row lacks a column",
       plain,
       10,
       false,
       {pair(Value::integer(1), Value::string("a")), Value::block({Value::integer(2)})}},
      {"a row is not a block", plain, 10, false, {Value::integer(1), Value::integer(2)}},
      {"a column binds two ways",
       plain,
       10,
       false,
       {pair(Value::integer(1), Value::string("a")), pair(Value::string("2"), Value())}},
      {"a key comes twice where that is refused",
       upsert,
       10,
       true,
       {pair(Value::integer(1), Value::string("a")), pair(Value::integer(2), Value()),
        pair(Value::integer(1), Value::string("b"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowListTarget target(c.per_insert, c.refuses_repeated_keys);
    send_insert(target, c.insert, c.rows);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].sql, c.insert.prepared_text(1));
    EXPECT_EQ(target.calls[0].rows.size(), c.rows.size());
  }
  // The same repeated key where the target applies list rows one after another: one list.
  RowListTarget sequential(10, false);
  send_insert(sequential, upsert, cases[4].rows);
  ASSERT_EQ(sequential.calls.size(), 1u);
  EXPECT_EQ(sequential.calls[0].rows.size(), 1u);
}

// Keys equal to the database only: its refusal (SQLSTATE 21000) sends the rows again as an
// array; any other refusal stands.
class RefusingLists : public RowListTarget {
 public:
  explicit RefusingLists(std::string sqlstate)
      : RowListTarget(10, true), sqlstate_(std::move(sqlstate)) {}
  void execute_prepared(const std::string& sql, const std::vector<Value>& rows) override {
    if (sql.find("),(") != std::string::npos)
      raise(library_error(ErrorId::BadBad, {sqlstate_, "[\"" + sqlstate_ + "\" 7 \"refused\"]"},
                          {sqlstate_}));
    RowListTarget::execute_prepared(sql, rows);
  }

 private:
  std::string sqlstate_;
};

TEST(InsertSending, ARepeatedKeyRefusalSendsTheRowsAgainAsAnArray) {
  const InsertStatement upsert{"t", {"id", "name"}, std::vector<std::string>{"id"}};
  RefusingLists repeated("21000");
  send_insert(repeated, upsert, numbered_rows(3));
  ASSERT_EQ(repeated.calls.size(), 1u);
  EXPECT_EQ(repeated.calls[0].rows.size(), 3u);

  RefusingLists other("23505");
  EXPECT_THROW(send_insert(other, upsert, numbered_rows(3)), Error);
  EXPECT_TRUE(other.calls.empty());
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
