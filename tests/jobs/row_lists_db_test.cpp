// INSERTs that carry many rows in one VALUES list must leave a real table exactly as a parameter
// array of the same rows does, on SQLite and on PostgreSQL: repeated keys (which PostgreSQL
// refuses within one upsert), keys equal only to the database, and awkward values included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "jobs/odbc_sql_port.h"
#include "jobs/port_target_statement.h"
#include "output/insert_sending.h"
#include "store/notation.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace lorvane {
namespace {

enum class Db { SQLite, PostgreSQL };

Value row(Value id, Value name, int qty) {
  return Value::block({std::move(id), std::move(name), Value::integer(qty)});
}

// 2,500 rows over 700 keys, so most keys come again with other values (the last one wins).
std::vector<Value> rows_with_repeated_keys() {
  std::vector<Value> rows;
  for (int i = 0; i < 2500; ++i) {
    Value name = i % 11 == 0 ? Value() : Value::string("it's №" + std::to_string(i));
    rows.push_back(row(Value::integer(i % 700), name, i));
  }
  return rows;
}

std::vector<Value> rows_with_distinct_keys() {
  std::vector<Value> rows;
  for (int i = 0; i < 2500; ++i) rows.push_back(row(Value::integer(i), Value::string("n"), i));
  return rows;
}

// "7" and "07" differ as texts but are one key of an INTEGER column.
std::vector<Value> rows_with_keys_equal_in_the_database() {
  return {row(Value::string("7"), Value::string("first"), 1), row(Value::string("8"), Value(), 2),
          row(Value::string("07"), Value::string("second"), 3)};
}

class RowListsOnRealDatabases : public ::testing::TestWithParam<Db> {
 protected:
  void SetUp() override {
    if (GetParam() == Db::PostgreSQL) {
      const std::string postgres = testing::postgres_connection_string();
      if (postgres.empty()) GTEST_SKIP() << "PostgreSQL not running";
      connection = odbc_connector()(postgres);
    } else {
      testing::write_text(dir / "rows.db", "");
      connection =
          odbc_connector()("driver={SQLite3};database=" + (dir / "rows.db").string() + ";");
    }
    statement = connection->open_statement();
    suffix = "_" + std::to_string(getpid());
    for (const char* table : {"by_array", "by_list", "before"}) {
      statement->run(std::string("DROP TABLE IF EXISTS ") + table + suffix);
      statement->run(std::string("CREATE TABLE ") + table + suffix +
                     " (id INTEGER NOT NULL UNIQUE, name TEXT, qty INTEGER)");
    }
  }
  void TearDown() override {
    if (!statement) return;
    for (const char* table : {"by_array", "by_list", "before"})
      statement->run(std::string("DROP TABLE IF EXISTS ") + table + suffix);
  }

  // The rows sent as the SQL step sends them, in one transaction after another table's row.
  void send(const std::string& table, const std::vector<Value>& rows, bool row_lists) {
    TargetTuning tuning{row_lists ? 32766u : 0u, 0, GetParam() == Db::PostgreSQL};
    PortTargetStatement target(connection, statement, tuning);
    const InsertStatement insert{
        table + suffix, {"id", "name", "qty"}, std::vector<std::string>{"id"}};
    target.begin();
    target.execute_prepared("INSERT INTO before" + suffix + " (id, name, qty) VALUES (?, ?, ?)",
                            {row(Value::integer(next_before++), Value(), 0)});
    send_insert(target, insert, rows);
    target.commit();
  }

  std::string table_text(const std::string& table) {
    statement->run("SELECT id, name, qty FROM " + table + suffix + " ORDER BY id");
    std::string text;
    for (const Value& r : statement->copy()) text += write(r) + "\n";
    return text;
  }

  testing::TempDir dir;
  std::shared_ptr<SqlConnection> connection;
  std::shared_ptr<SqlStatement> statement;
  std::string suffix;
  int next_before = 1;
};

TEST_P(RowListsOnRealDatabases, TheTableEndsAsWithAParameterArray) {
  struct Case {
    const char* name;
    std::vector<Value> rows;
    std::size_t rows_left;
    const char* a_row_left;
  };
  const Case cases[] = {
      {"repeated keys", rows_with_repeated_keys(), 700, "[399 \"it's №2499\" 2499]"},
      {"distinct keys", rows_with_distinct_keys(), 2500, "[2499 \"n\" 2499]"},
      {"keys equal in the database", rows_with_keys_equal_in_the_database(), 2, "[7 \"second\" 3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"by_array", "by_list"})
      statement->run(std::string("DELETE FROM ") + table + suffix);
    send("by_array", c.rows, false);
    send("by_list", c.rows, true);
    const std::string by_array = table_text("by_array");
    EXPECT_EQ(static_cast<std::size_t>(std::count(by_array.begin(), by_array.end(), '\n')),
              c.rows_left);
    EXPECT_NE(by_array.find(c.a_row_left), std::string::npos) << by_array;
    EXPECT_EQ(table_text("by_list"), by_array);
  }
  const std::string before = table_text("before");
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 6);  // each transaction committed
}

INSTANTIATE_TEST_SUITE_P(Databases, RowListsOnRealDatabases,
                         ::testing::Values(Db::SQLite, Db::PostgreSQL),
                         [](const ::testing::TestParamInfo<Db>& p) {
                           return p.param == Db::SQLite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace lorvane
