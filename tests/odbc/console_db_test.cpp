// lorvane-odbc, the SQL console, driven as a program on a SQLite file and on the PostgreSQL
// server: listings, requests with parameter rows and catalog requests, the query map, errors
// and usage.
#include "odbc_fixture.h"
#include "support/run_program.h"

namespace lorvane::odbc::testing {
namespace {

using lorvane::testing::ProgramResult;
using lorvane::testing::run_program;

// Every check here starts the built program as a separate process and judges it by its exit status
// and printed lines: 0 for success, 1 for a failed request, 2 for wrong usage. The parameterised
// tests pass the fixture's connection string as the first argument and requests after it, while
// the listings test needs no database of its own.
const std::filesystem::path kConsole = std::filesystem::path(LORVANE_BINARY_DIR) / "lorvane-odbc";

ProgramResult console(const std::vector<std::string>& args) {
  return run_program(kConsole, args);
}

using Console = OdbcTest;

TEST_P(Console, RequestsPrintResultsAndRows) {
  auto t = table("console");
  // The requests run in order, so the later ones find the table made by the first. Their output
  // adds up to seven lines: one count each for the create and the insert, a heading with two rows
  // for the select, and a heading with at least one row for the catalog request.
  auto r = console({connection_string, "create table " + t + " (a integer, b varchar(10))",
                    "[\"insert into " + t + " values (?, ?)\" [1 \"x\"] [2 none]]",
                    "select a, b from " + t + " order by a", "[tables none none \"" + t + "\"]"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto lines = r.lines();
  // Stops the test before lines[6] is read from output that is too short.
  ASSERT_GE(lines.size(), 7u) << r.output;
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[1], sqlite() ? "2" : "1");  // PostgreSQL reports the count of the last row only
  EXPECT_EQ(lines[2], "[a b]");
  EXPECT_EQ(lines[3], "[1 \"x\"]");
  EXPECT_EQ(lines[4], "[2 none]");
  EXPECT_EQ(lines[5], "[table-cat table-schem table-name table-type remarks]");
  // Only the name is looked for, as the catalog and schema columns depend on the database.
  EXPECT_NE(lines[6].find("\"" + t + "\""), std::string::npos);
}

TEST_P(Console, FailuresPrintOneErrorLine) {
  auto r = console({connection_string, "select * from no_such_table_at_all"});
  EXPECT_EQ(r.exit_status, 1);
  ASSERT_EQ(r.lines().size(), 1u) << r.output;
  // rfind with position 0 can match only at the start, so this is a prefix test; the driver's own
  // text after it is left open.
  EXPECT_EQ(r.lines()[0].rfind("error: script bad-bad ODBC [\"", 0), 0u) << r.output;
  // The parameter rows hold one and two values, and rows of unequal length are refused.
  auto bad = console({connection_string, "[\"select 1\" [1] [1 2]]"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.lines().at(0).rfind("error: script invalid-arg", 0), 0u) << bad.output;
}

TEST_P(Console, QueryMap) {
  auto r = console({connection_string, "--query"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The value is a single double quote, printed with ^ as its escape character.
  EXPECT_NE(r.output.find("\"identifier-quote-char\" \"^\"\""), std::string::npos)
      << r.output.substr(0, 400);
  EXPECT_NE(r.output.find("\"autocommit\" true"), std::string::npos);
}

}  // namespace
LORVANE_BOTH_DRIVERS(Console);

TEST(ConsoleListings, DriversSourcesAndUsage) {
  auto drivers = console({"drivers"});
  EXPECT_EQ(drivers.exit_status, 0);
  EXPECT_NE(drivers.output.find("\"SQLite3\""), std::string::npos);
  EXPECT_NE(drivers.output.find("\"PostgreSQL Unicode\""), std::string::npos);
  EXPECT_NE(drivers.output.find("\"Driver\" \"libsqlite3odbc.so\""), std::string::npos);
  // Which data sources are set up depends on the machine, so their names are not checked.
  EXPECT_EQ(console({"sources"}).exit_status, 0);
  // No arguments at all, and a connection string without a request, both get the usage text.
  for (const auto& args :
       {std::vector<std::string>{}, std::vector<std::string>{"only-a-connection-string"}}) {
    auto usage = console(args);
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_EQ(usage.output.rfind("usage: lorvane-odbc", 0), 0u);
  }
  // The arguments are well formed, so the failure counts as a failed request with status 1, not as
  // wrong usage.
  auto refused = console({"driver={No Such Driver};", "select 1"});
  EXPECT_EQ(refused.exit_status, 1);
  // The driver manager cannot load the driver.
  EXPECT_EQ(refused.output.rfind("error: script bad-bad ODBC [\"01000\"", 0), 0u) << refused.output;
  EXPECT_NE(refused.output.find("No Such Driver"), std::string::npos);
}

}  // namespace lorvane::odbc::testing
