// A target that keeps a statement per prepared text, on the PostgreSQL test server: texts met
// again run on their own statement, the least recently used one is closed to make room, and the
// rows all land.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include "jobs/odbc_sql_port.h"
#include "jobs/port_target_statement.h"
#include "store/notation.h"
#include "support/test_databases.h"

namespace lorvane {
namespace {

std::int64_t single_number(SqlStatement& statement, const std::string& sql) {
  statement.run(sql);
  const auto rows = statement.copy();
  const Value v = rows.at(0).as_block().values().at(0);
  return v.is_integer() ? v.as_integer() : std::stoll(form(v));
}

TEST(KeptStatementsOnPostgres, TextsMetAgainReuseTheirStatementAndRoomIsMade) {
  const std::string postgres = testing::postgres_connection_string();
  if (postgres.empty()) GTEST_SKIP() << "PostgreSQL not running";
  auto connection = odbc_connector()(postgres);
  auto statement = connection->open_statement();
  const std::string table = "kept_" + std::to_string(getpid());
  statement->run("DROP TABLE IF EXISTS " + table);
  statement->run("CREATE TABLE " + table + " (n INTEGER, tag TEXT)");

  PortTargetStatement target(connection, statement, TargetTuning{0, 2});
  const std::string texts[] = {
      "INSERT INTO " + table + " (n, tag) VALUES (?, 'a')",
      "INSERT INTO " + table + " (n, tag) VALUES (?, 'b')",
      "INSERT INTO " + table + " (n, tag) VALUES (?, 'c')",
  };
  // a b a c a b: "c" makes room by closing "b", then "b" comes back. One row a run, which the
  // driver sends through a plan prepared on the server.
  int n = 0;
  std::int64_t most_plans = 0;
  for (int t : {0, 1, 0, 2, 0, 1}) {
    target.begin();
    target.execute_prepared(texts[t], {Value::block({Value::integer(++n)})});
    target.commit();
    most_plans = std::max(most_plans,
                          single_number(*statement, "SELECT count(*) FROM pg_prepared_statements"));
  }
  EXPECT_GE(most_plans, 1) << "the kept statements should keep their plans";
  EXPECT_LE(most_plans, 3) << "closed statements must not stay prepared on the server";
  EXPECT_EQ(single_number(*statement, "SELECT count(*) FROM " + table), 6);
  EXPECT_EQ(single_number(*statement, "SELECT count(*) FROM " + table + " WHERE tag = 'a'"), 3);
  EXPECT_EQ(single_number(*statement, "SELECT sum(n) FROM " + table), 21);
  statement->run("DROP TABLE " + table);
}

}  // namespace
}  // namespace lorvane
