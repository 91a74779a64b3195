// INSERTs that carry many rows in one VALUES list must leave a real SQLite table exactly as a
// parameter array of the same rows does, repeated keys and awkward values included.
#include <gtest/gtest.h>

#include <algorithm>

#include "jobs/odbc_sql_port.h"
#include "jobs/port_target_statement.h"
#include "output/insert_sending.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

// 2,500 rows over 700 keys, so most keys come again with other values (the last one wins).
std::vector<Value> rows_with_repeated_keys() {
  std::vector<Value> rows;
  for (int i = 0; i < 2500; ++i) {
    Value name = i % 11 == 0 ? Value() : Value::string("it's №" + std::to_string(i));
    rows.push_back(Value::block({Value::integer(i % 700), name, Value::integer(i)}));
  }
  return rows;
}

std::string table_text(SqlStatement& statement, const std::string& table) {
  statement.run("SELECT id, name, qty FROM " + table + " ORDER BY id");
  std::string text;
  for (const Value& row : statement.copy()) text += write(row) + "\n";
  return text;
}

TEST(RowListsOnSqlite, TheTableEndsAsWithAParameterArray) {
  testing::TempDir dir;
  testing::write_text(dir / "rows.db", "");
  auto connection =
      odbc_connector()("driver={SQLite3};database=" + (dir / "rows.db").string() + ";");
  auto statement = connection->open_statement();
  for (const char* table : {"by_array", "by_list"}) {
    statement->run(std::string("CREATE TABLE ") + table +
                   " (id INTEGER NOT NULL UNIQUE, name TEXT, qty INTEGER)");
  }
  const std::vector<Value> rows = rows_with_repeated_keys();
  struct Way {
    const char* table;
    std::size_t parameters_per_insert;
  };
  for (const Way way : {Way{"by_array", 0}, Way{"by_list", 32766}}) {
    PortTargetStatement target(connection, statement, way.parameters_per_insert);
    const InsertStatement insert{way.table, {"id", "name", "qty"}, std::vector<std::string>{"id"}};
    target.begin();
    send_insert(target, insert, rows);
    target.commit();
  }
  const std::string by_array = table_text(*statement, "by_array");
  EXPECT_EQ(std::count(by_array.begin(), by_array.end(), '\n'), 700);
  EXPECT_NE(by_array.find("[399 \"it's №2499\" 2499]"), std::string::npos) << by_array;
  EXPECT_EQ(table_text(*statement, "by_list"), by_array);
}

}  // namespace
}  // namespace lorvane
