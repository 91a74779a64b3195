// Result values beyond the parameter kinds: server-side types that arrive as texts, bookmarks,
// and the buffer dumps of debug mode.
#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using ResultKinds = OdbcTest;

TEST_P(ResultKinds, GuidsAndIntervalsArriveAsText) {
  if (sqlite()) GTEST_SKIP() << "SQLite has no GUID or interval types";
  run("select cast('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' as uuid) as g, interval '1 day 02:03:04' "
      "as i, "
      "cast(-9223372036854775808 as bigint) as b");
  Value rows = stmt->copy();
  const auto& row = rows.as_block().values().at(0).as_block().values();
  // The driver writes GUIDs in upper case.
  EXPECT_TRUE(strict_equal(row[0], Value::string("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")))
      << describe(row[0]);
  EXPECT_TRUE(row[1].is_string()) << describe(row[1]);
  EXPECT_NE(row[1].as_string().find("02:03:04"), std::string::npos) << describe(row[1]);
  // The smallest BIGINT needs a sign beyond its 19 digits.
  EXPECT_TRUE(strict_equal(row[2], Value::string("-9223372036854775808"))) << describe(row[2]);
}

TEST_P(ResultKinds, BookmarksComeFirst) {
  auto t = table("marks");
  run("create table " + t + " (a integer)");
  run("insert into " + t + " values (7)");
  auto marked = conn->open();
  marked->set("access", Value::word("static"));
  marked->set("bookmarks?", Value::logic(true));
  if (sqlite()) {
    // The SQLite driver cannot describe the bookmark column (07009): the request fails whole.
    EXPECT_THROW(marked->insert(Value::string("select a from " + t)), OdbcError);
    return;
  }
  Value names = marked->insert(Value::string("select a from " + t));
  ASSERT_EQ(names.as_block().size(), 2u) << describe(names);
  Value rows = marked->copy();
  const auto& row = rows.as_block().values().at(0).as_block().values();
  ASSERT_EQ(row.size(), 2u);
  EXPECT_TRUE(row[0].is(Kind::Binary)) << describe(row[0]);
  EXPECT_TRUE(strict_equal(row[1], Value::integer(7)));
}

TEST_P(ResultKinds, DebugDumpsParameterAndColumnBuffers) {
  CapturedConsole captured;
  kind.environment()->console = &captured.console;
  stmt->set("debug?", Value::logic(true));
  stmt->insert(
      Value::block({Value::string(sqlite() ? "select ?" : "select cast(? as integer) as n"),
                    Value::integer(258)}));
  stmt->copy();
  const std::string text = captured.text();
  const std::string rule(131, '-');
  // Two dumps per parameter (values, indicators) and two per column (buffer, indicators).
  std::size_t rules = 0;
  for (auto at = text.find(rule); at != std::string::npos; at = text.find(rule, at + rule.size()))
    ++rules;
  EXPECT_EQ(rules, 8u) << text;
  EXPECT_NE(text.find(":  0201 0000"), std::string::npos)
      << text;  // 258 as a little-endian integer
}

}  // namespace
LORVANE_BOTH_DRIVERS(ResultKinds);
}  // namespace lorvane::odbc::testing
