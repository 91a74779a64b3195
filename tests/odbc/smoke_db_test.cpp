/*
 * Takes two parameter rows through one statement port: insert_sql stores them, a select returns
 * its column names, and copy fetches the rows of that select.
 */
#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using Smoke = OdbcTest;

TEST_P(Smoke, InsertRowsThenCopy) {
  auto t = table("smoke");
  run("create table " + t + " (id integer, name varchar(20))");
  Value sql = Value::string("insert into " + t + " values (?, ?)");
  Value n = stmt->insert_sql(sql, {Value::block({Value::integer(1), Value::string("a")}),
                                   Value::block({Value::integer(2), Value::string("abcd")})});
  EXPECT_TRUE(n.is_integer());
  Value names = run("select id, name from " + t + " order by id");
  ASSERT_TRUE(names.is_block());
  EXPECT_EQ(names.as_block().size(), 2u);
  Value rows = stmt->copy();
  ASSERT_EQ(rows.as_block().size(), 2u);
  // The longer string is in the second row, so a slot sized by the first would cut it.
  EXPECT_EQ(rows.as_block().values()[1].as_block().values()[1].as_string(), "abcd");
}

}  // namespace
LORVANE_BOTH_DRIVERS(Smoke);
}  // namespace lorvane::odbc::testing
