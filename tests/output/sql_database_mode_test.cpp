// data-to-sql in database mode, on a recording target statement.
#include <gtest/gtest.h>

#include "output/delete_step.h"
#include "output/flat_data.h"
#include "output/output_session.h"
#include "output/query_log.h"
#include "output/recording_statement.h"
#include "output/sql_output.h"

namespace lorvane {
namespace {

using testing::OutputSession;
using testing::RecordingStatement;

// The root values make one row of table orders, named by the sub-section, and the items node makes
// three rows of table items, the second a repeat of the first. The rules give both tables the key
// id, which leads to an ON CONFLICT clause in the inserts and a WHERE condition in the deletes.
constexpr const char* kTwoTables = R"(
section: orders sub-section: orders
template: [id: none items: [item: [id: none qty: none]]]
rules: [orders: [items: [id] orders: [id]]]
data: [id: "A-7" items: [item: [id: 1 qty: 5] item: [id: 1 qty: 5] item: [id: 2 qty: none]]]
)";

// The tag turns the run into an UPDATE and names its table after the underscore: customers, not
// the sub-section customer. The rule makes id the key for WHERE, which leaves name for SET.
constexpr const char* kUpdate = R"(
section: crm sub-section: customer
template: [tag: "update_customers" id: none name: none]
rules: [crm: [customers: [id]]]
data: [id: "42" name: "Bob"]
)";

// A session ready for database mode, with a recording statement as its target. Tests for a missing
// target start from here and take away one piece: the connected flag or the statement.
struct Connected {
  explicit Connected(const char* notation) : out(notation) {
    // Members are initialized before this body runs, so target is already set although it is
    // declared last. The session and the test share the one object, which is how target->calls
    // shows what the session sent.
    out.session.data_insert_statement = target;
    out.session.parser_state.is_target_db_connected = true;
    // Set beforehand so that a failed run can be seen to clear it.
    out.session.parser_state.is_process_active = true;
  }
  OutputSession out;
  std::shared_ptr<RecordingStatement> target = std::make_shared<RecordingStatement>();
  // Joins the written rows of one call without a separator, so two rows read as [1 5][2 none].
  // Strings keep their notation quotes, as in ["A-7"].
  std::string rows_of(std::size_t call) const {
    std::string text;
    for (const auto& r : target->calls.at(call).rows) text += write(r);
    return text;
  }
};

TEST(SqlDatabaseMode, EachTableIsOnePreparedStatementWithAllItsRows) {
  Connected c(kTwoTables);
  ASSERT_EQ(data_to_sql(c.out.session, SqlMode::Database), std::nullopt) << c.out.console();
  ASSERT_EQ(c.target->calls.size(), 2u);
  // The text holds one placeholder per column and no values; those travel apart as rows. The key
  // column also appears in the SET part, so a table with id alone still gets a valid DO UPDATE.
  EXPECT_EQ(c.target->calls[0].sql,
            "INSERT INTO orders (\"id\")\n VALUES (?)\n ON CONFLICT (\"id\")\n DO UPDATE SET "
            "\"id\" = EXCLUDED.\"id\"");
  EXPECT_EQ(c.rows_of(0), R"(["A-7"])");
  // rfind with position 0 can match only at the start, so a result of 0 means the statement begins
  // with this text.
  EXPECT_EQ(c.target->calls[1].sql.rfind(
                "INSERT INTO items (\"id\", \"qty\")\n VALUES (?,?)\n ON CONFLICT", 0),
            0u);
  EXPECT_EQ(c.rows_of(1), "[1 5][2 none]");  // the repeated row is sent once
  // Database mode leaves only the DELETE part (here none) in the SQL text.
  EXPECT_EQ(c.out.session.full_plain_text_sql, "\n");
  const std::string console = c.out.console();
  EXPECT_NE(console.find("[DATABASE MODE] Data will be send to DB\n"), std::string::npos);
  EXPECT_NE(console.find("Generation ON CONFLICT DO request for table: items\n"),
            std::string::npos);
  EXPECT_NE(console.find("---\n"), std::string::npos);
}

// Repeated rows are dropped by their rule. Section s has no rule here, so both equal rows go out
// and the statement has no conflict clause to absorb the second.
TEST(SqlDatabaseMode, WithoutARuleDuplicatesAreSentAndTheConsoleSaysSo) {
  Connected c(R"(section: s sub-section: s template: [] rules: [s: []]
                 data: [items: [item: [q: 1] item: [q: 1]]])");
  ASSERT_EQ(data_to_sql(c.out.session, SqlMode::Database), std::nullopt);
  ASSERT_EQ(c.target->calls.size(), 1u);
  EXPECT_EQ(c.rows_of(0), "[1][1]");
  EXPECT_EQ(c.target->calls[0].sql.find("ON CONFLICT"), std::string::npos);
  EXPECT_NE(
      c.out.console().find("No Constraints in rules for ON CONFLICT DO request for table: s\n"),
      std::string::npos);
}

TEST(SqlDatabaseMode, ARefusedTableIsLoggedTheOthersAreSentAndTheRunFails) {
  Connected c(kTwoTables);
  // The source database decides whether the error file gets its [WARNING] line: SQLite brings it
  // in, while Oracle in a later test leaves it out.
  c.out.session.config.source_database = DatabaseName("SQLite");
  // The first table is the one refused, which shows that the loop goes on to items afterwards. A
  // refused statement is not recorded, hence one call instead of two.
  c.target->refuse("INSERT INTO orders", "duplicate key value");
  const MaybeError result = data_to_sql(c.out.session, SqlMode::Database);

  ASSERT_EQ(c.target->calls.size(), 1u);
  EXPECT_NE(c.target->calls[0].sql.find("INSERT INTO items"), std::string::npos);
  EXPECT_FALSE(c.out.session.parser_state.is_process_active);
  ASSERT_TRUE(result);
  EXPECT_NE(result->message().find("orders"), std::string::npos) << result->message();

  // The logged form puts the values where the prepared statement has placeholders: 'A-7' in SQL
  // quotes instead of ?.
  const std::string rendered =
      "INSERT INTO orders (\"id\")\n VALUES ('A-7')\n ON CONFLICT (\"id\")\n DO UPDATE SET "
      "\"id\" = EXCLUDED.\"id\";";
  EXPECT_NE(c.out.console().find("[ERROR]duplicate key value\n[INFO] Database Constraints. "
                                 "Table: orders Constraints: id\n" +
                                 rendered + "\n--\n"),
            std::string::npos)
      << c.out.console();
  // The file and the console wrap the same statement differently: the file has the warning and a
  // closing blank line, the console the constraints line and a closing --.
  EXPECT_EQ(testing::read_text(c.out.queries() / std::string(kErrorQueryFile)),
            "duplicate key value\n[WARNING] To get injection tag works send-data-to-noSQL mode "
            "should be set to FALSE\n" +
                rendered + "\n\n");
}

TEST(SqlDatabaseMode, WithoutAConnectionEveryTableFails) {
  Connected c(kTwoTables);
  // The statement object stays in place; the cleared flag alone is enough to keep the run from
  // calling it.
  c.out.session.parser_state.is_target_db_connected = false;
  c.out.session.config.source_database = DatabaseName("Oracle");
  ASSERT_TRUE(data_to_sql(c.out.session, SqlMode::Database));
  EXPECT_TRUE(c.target->calls.empty());
  const std::string log = testing::read_text(c.out.queries() / std::string(kErrorQueryFile));
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos);  // only for SQLite or PostgreSQL sources
  EXPECT_NE(log.find("INSERT INTO orders"), std::string::npos);
  EXPECT_NE(log.find("INSERT INTO items"), std::string::npos);
}

TEST(SqlDatabaseMode, DeletesRunBeforeTheInserts) {
  Connected c(kTwoTables);
  c.out.session.config.delete_data_before_insert = true;
  ASSERT_EQ(data_to_sql(c.out.session, SqlMode::Database), std::nullopt) << c.out.console();
  // Two deletes, then two inserts: every table is cleared before the first insert starts.
  ASSERT_EQ(c.target->calls.size(), 4u);
  EXPECT_EQ(c.target->calls[0].sql, "DELETE FROM orders WHERE \"id\" = 'A-7';");
  // The condition comes from the first row only. Items also holds id 2, yet the one DELETE names
  // id 1.
  EXPECT_EQ(c.target->calls[1].sql, "DELETE FROM items WHERE \"id\" = 1;");
  // A DELETE carries its values in its text, unlike an insert, so it has no rows to bind.
  EXPECT_TRUE(c.target->calls[1].rows.empty());
  EXPECT_EQ(c.out.session.full_plain_text_sql,
            "DELETE FROM orders WHERE \"id\" = 'A-7';\nDELETE FROM items WHERE \"id\" = 1;\n\n");
}

TEST(SqlDatabaseMode, ARefusedDeleteStopsBeforeAnyInsert) {
  Connected c(kTwoTables);
  c.out.session.config.delete_data_before_insert = true;
  // Deletes are sent one by one in table order, so the one for orders has already run when items
  // is refused.
  c.target->refuse("DELETE FROM items", "permission denied");
  const MaybeError result = data_to_sql(c.out.session, SqlMode::Database);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), "permission denied");
  ASSERT_EQ(c.target->calls.size(), 1u);  // the first DELETE ran, no INSERT
  EXPECT_NE(c.out.console().find("Can't execute DELETE query:permission denied\n[ERROR] in DELETE "
                                 "query permission denied\n"),
            std::string::npos)
      << c.out.console();
}

// A missing connection differs from a refused DELETE: it is reported, but the run still goes on to
// the inserts, and their failure becomes the result.
TEST(SqlDatabaseMode, DeleteWithoutConnectionIsReportedAndTheInsertsFail) {
  Connected c(kTwoTables);
  c.out.session.config.delete_data_before_insert = true;
  c.out.session.parser_state.is_target_db_connected = false;
  ASSERT_TRUE(data_to_sql(c.out.session, SqlMode::Database));
  EXPECT_TRUE(c.target->calls.empty());
  EXPECT_NE(c.out.console().find("[ERROR] Connection to DB not opened\n"), std::string::npos);
}

// The DELETE step alone: without a target it deleted nothing, and says so by its result, not
// only by its line.
TEST(SqlDatabaseMode, DeleteStepWithoutConnectionFails) {
  Connected c(kTwoTables);
  c.out.session.config.delete_data_before_insert = true;
  // The other way to lack a target: the connected flag stays true but there is no statement to
  // send to.
  c.out.session.data_insert_statement = nullptr;
  // The step reads the flattened tables, so flattening has to come first when it is called without
  // data_to_sql.
  ASSERT_FALSE(make_data_flat(c.out.session, c.out.session.data));
  const MaybeError r = generate_delete_query(c.out.session, SqlMode::Database);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, ErrorId::TargetNotConnected);
  EXPECT_TRUE(c.out.console().ends_with("[ERROR] Connection to DB not opened\n"))
      << c.out.console();
}

// Each path of the SQL step meets a missing target the same way: the result names the
// condition, whatever text the step prints.
TEST(SqlDatabaseMode, EveryPathReportsAMissingTargetByOneId) {
  struct Case {
    const char* name;
    const char* notation;
    bool delete_first;
    // The inserts list every failed table. The delete case has the same text because the inserts
    // run after the failed DELETE step and supply the final message.
    const char* message;
  } cases[] = {
      {"insert", kTwoTables, false, "INSERT failed for table: orders items. See error-query.txt"},
      {"delete", kTwoTables, true, "INSERT failed for table: orders items. See error-query.txt"},
      {"update", kUpdate, false, "No-DB-Connection"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Connected c(k.notation);
    c.out.session.config.delete_data_before_insert = k.delete_first;
    c.out.session.parser_state.is_target_db_connected = false;
    const MaybeError r = data_to_sql(c.out.session, SqlMode::Database);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, ErrorId::TargetNotConnected);
    EXPECT_EQ(r->message(), k.message);
    EXPECT_TRUE(c.target->calls.empty());
  }
}

// The connection is open and a target is set, so only the mode keeps the calls empty.
TEST(SqlDatabaseMode, PlainTextModeNeverTouchesTheDatabase) {
  Connected c(kTwoTables);
  c.out.session.config.delete_data_before_insert = true;
  ASSERT_EQ(data_to_sql(c.out.session, SqlMode::PlainText), std::nullopt);
  EXPECT_TRUE(c.target->calls.empty());
  EXPECT_EQ(c.out.session.full_plain_text_sql.rfind("DELETE FROM orders", 0), 0u);
}

TEST(SqlDatabaseMode, UpdateRunsAsOneStatement) {
  Connected c(kUpdate);
  ASSERT_EQ(data_to_sql(c.out.session, SqlMode::Database), std::nullopt) << c.out.console();
  ASSERT_EQ(c.target->calls.size(), 1u);
  // The values stand in the text itself, and the key column appears in WHERE but not in SET.
  EXPECT_EQ(c.target->calls[0].sql,
            "UPDATE customers\n  SET \"name\" = 'Bob'\n  WHERE \"id\" ='42';");
}

TEST(SqlDatabaseMode, UpdateFailures) {
  {
    Connected c(kUpdate);
    c.out.session.parser_state.is_target_db_connected = false;
    const MaybeError r = data_to_sql(c.out.session, SqlMode::Database);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message(), "No-DB-Connection");
    EXPECT_NE(c.out.console().find("[ERROR] flat-data-to-prepared-insert: No-DB-Connection\n"),
              std::string::npos);
  }
  {
    Connected c(kUpdate);
    c.target->refuse("UPDATE", "no such column");
    const MaybeError r = data_to_sql(c.out.session, SqlMode::Database);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message(), "no such column");
  }
  {
    // Only key values: nothing to set, nothing executed, and that is no failure.
    Connected c(R"(section: crm sub-section: customer
                   template: [tag: "update_customers" id: none name: none]
                   rules: [crm: [customers: [id]]] data: [id: "42" name: none])");
    // A column whose value is none is left out of SET. With name: none the list is empty and there
    // is no statement to send.
    EXPECT_EQ(data_to_sql(c.out.session, SqlMode::Database), std::nullopt);
    EXPECT_TRUE(c.target->calls.empty());
  }
}

}  // namespace
}  // namespace lorvane
