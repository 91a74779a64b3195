// What data-to-sql refuses, and that a refusal leaves nothing behind.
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

// The DELETE refusals in this suite all end with this advice, taken from the shared constant so
// that a change of its wording needs no edit here.
const std::string kAdvice = std::string(". ") + kDeleteAdvice;

// One refused DELETE run. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores. The message is compared whole, including the leading line
// break of EmptyRule.
struct DeleteCase {
  const char* name;
  const char* notation;
  std::string message;
  std::string delete_queries;  // what phase 1 collected before it stopped
};

class DeleteRefusals : public ::testing::TestWithParam<DeleteCase> {};

// The DELETE step works in two phases: it first collects a query for each table, then runs them. A
// refusal while collecting therefore leaves the database as it was, even when earlier tables
// already have their query.
TEST_P(DeleteRefusals, StopBeforeAnythingIsDeletedOrInserted) {
  OutputSession out(GetParam().notation);
  out.session.config.delete_data_before_insert = true;
  auto target = std::make_shared<testing::RecordingStatement>();
  out.session.data_insert_statement = target;
  // With an open connection, an empty call list can only come from the refusal and not from a
  // missing target.
  out.session.parser_state.is_target_db_connected = true;

  const MaybeError result = data_to_sql(out.session, SqlMode::Database);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), GetParam().message);
  // Collected is not executed: in SecondTableWithoutRule the list holds the DELETE for orders,
  // while the target has seen no call.
  EXPECT_EQ(out.session.list_of_delete_queries, GetParam().delete_queries);
  EXPECT_TRUE(target->calls.empty());
  EXPECT_NE(out.console().find("[ERROR] in DELETE query " + GetParam().message + "\n"),
            std::string::npos)
      << out.console();
}

// The cases differ in where the condition gets lost. RootBeginsWithANode has no value in the root;
// SecondTableWithoutRule passes orders and fails at items; EmptyRule names the table but no
// column; SectionWithoutRules has no rules at all. In RuleColumnsYieldNoCondition the column
// missing is not in the data and id is none, so both are skipped and WHERE 1 = 1 is left. That
// would match every row, so the step stops with the query collected but not run.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteRefusals,
    ::testing::Values(
        DeleteCase{"RootBeginsWithANode",
                   R"(section: s sub-section: s template: [] rules: [s: [items: [q]]]
                      data: [items: [item: [q: 1]]])",
                   "[FATALITY ERROR] Can't generate DELETE query because no element in root of "
                   "data. Generation DELETE for testing not supported" +
                       kAdvice,
                   ""},
        DeleteCase{"SecondTableWithoutRule",
                   R"(section: s sub-section: orders template: [id: none items: [item: [q: none]]]
                      rules: [s: [orders: [id]]] data: [id: 1 items: [item: [q: 1]]])",
                   "[FATALITY ERROR] Can't generate DELETE query table: items do not have setted "
                   "db-constraints-rules" +
                       kAdvice,
                   "DELETE FROM orders WHERE \"id\" = 1;\n"},
        DeleteCase{"EmptyRule", R"(section: s sub-section: orders template: []
                      rules: [s: [orders: []]] data: [id: 1])",
                   "\n[FATALITY ERROR] Can't generate DELETE query table: orders have EMPTY "
                   "db-constraints-rules" +
                       kAdvice,
                   ""},
        DeleteCase{"RuleColumnsYieldNoCondition",
                   R"(section: s sub-section: orders template: []
                      rules: [s: [orders: [missing id]]] data: [id: none n: 2])",
                   "[FATALITY ERROR] Can't exceute DELETE query because no conditions was added "
                   "and current request will DELETE full table: orders" +
                       kAdvice,
                   "DELETE FROM orders WHERE 1 = 1;\n"},
        DeleteCase{"SectionWithoutRules", R"(section: s sub-section: orders template: []
                      rules: [] data: [id: 1])",
                   "[FATALITY ERROR] Can't generate DELETE query table: orders do not have setted "
                   "db-constraints-rules" +
                       kAdvice,
                   ""}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(DeleteStep, UsesTheFirstRowAndSkipsMissingOrNoneColumns) {
  // Each rule column tests one path: nope is not in the row, Order_Id matches order_id despite its
  // case, and line is none in the first row although the second has 3.
  OutputSession out(R"(section: s sub-section: s template: [h: none items: [item: []]]
                       rules: [s: [items: [nope Order_Id line]]]
                       data: [h: 1 items: [item: [order_id: "O'1" line: none] item: [order_id: "2" line: 3]]])");
  ASSERT_EQ(make_data_flat(out.session, out.session.data), std::nullopt);
  // Replaces the rules after flattening, adding the key h for table s, since a table without a
  // rule would be refused. The step reads the rules when it is called, so the new ones count.
  out.session.project_state.db_constraints_rules =
      map_from_pairs(read("s: [s: [h] items: [nope Order_Id line]]").value);
  ASSERT_EQ(generate_delete_query(out.session, SqlMode::PlainText), std::nullopt);
  // The column is written as the rule spells it, Order_Id, and the quote in O'1 is doubled. The
  // second row, with order_id 2, gets no DELETE of its own.
  EXPECT_EQ(out.session.list_of_delete_queries,
            "DELETE FROM s WHERE \"h\" = 1;\nDELETE FROM items WHERE \"Order_Id\" = 'O''1';\n");
}

// One refused UPDATE. The error is what the caller gets back, often a short code; the console line
// explains it to the user.
struct UpdateCase {
  const char* name;
  const char* notation;
  std::string error;
  std::string console_line;
};

class UpdateRefusals : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateRefusals, ReturnTheirErrorAndWriteNoSql) {
  OutputSession out(GetParam().notation);
  const MaybeError result = data_to_sql(out.session, SqlMode::PlainText);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), GetParam().error);
  EXPECT_NE(out.console().find(GetParam().console_line + "\n"), std::string::npos) << out.console();
  // The second console line repeats the returned error behind a prefix that names the mode; in
  // database mode the prefix has no /plain-text.
  EXPECT_NE(out.console().find(
                "[ERROR] flat-data-to-prepared-insert/plain-text: " + GetParam().error + "\n"),
            std::string::npos)
      << out.console();
  // A run that makes its SQL prints a --- line, so its absence shows that no statement was
  // produced.
  EXPECT_EQ(out.console().find("\n---\n"), std::string::npos);
}

// Serves as both the returned error and the console line, because this refusal has no short code.
const std::string kNoKey =
    "[ERROR] Can't execute UPDATE query for table: customers because no key condition could be "
    "formed (the document has no value for the columns of its db-constraints-rules) and it would "
    "UPDATE the full table";

// The tag updates has no underscore and so yields no table name. NoRule and EmptyRule return the
// same code and differ only on the console. In NoDataInRoot the template names -id, and the id: 1
// of the data then does not count as a root value. In KeyValueIsNone there is a name to set, but
// id: none gives no key condition, so the statement would reach every row.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusals,
    ::testing::Values(
        UpdateCase{"TagWithoutUnderscore", R"(section: c sub-section: c
                      template: [tag: "updates" id: none] rules: [c: [customers: [id]]] data: [id: 1])",
                   "Wrong-Tag-Format",
                   "[ERROR] Tag should have format: update_tableName Example: update_customers"},
        UpdateCase{"NoRule", R"(section: c sub-section: c
                      template: [tag: "update_customers"] rules: [c: []] data: [id: 1])",
                   "No-DB-Uniq-Key-Constraints",
                   "[ERROR] Can't generate UPDATE query no constraints db-constraints-rules for "
                   "table: customers"},
        UpdateCase{"EmptyRule", R"(section: c sub-section: c
                      template: [tag: "update_customers"] rules: [c: [customers: []]] data: [id: 1])",
                   "No-DB-Uniq-Key-Constraints",
                   "[ERROR] Can't generate UPDATE query EMPTY db-constraints-rules for table: "
                   "customers"},
        UpdateCase{"NoDataInRoot", R"(section: c sub-section: c
                      template: [tag: "update_customers" -id: none] rules: [c: [customers: [id]]]
                      data: [id: 1 node: [x: 1]])",  // the node disagrees with table c: no matter
                   "Error-Generation-Update-Statement. No-Data-In-Root",
                   "ERROR Generation UPDATE stetement. no data in root"},
        UpdateCase{"KeyValueIsNone", R"(section: c sub-section: c
                      template: [tag: "update_customers"] rules: [c: [customers: [id]]]
                      data: [id: none name: "Bob"])",
                   kNoKey, kNoKey}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(SqlErrors, AnEmptyDocumentWritesNothing) {
  OutputSession out(R"(section: s sub-section: s template: [] data: [])");
  // Files of an earlier run are planted here because the failed run must remove them; otherwise
  // old SQL or old errors could be taken for the result of this run.
  testing::write_text(out.queries() / std::string(kLastInsertQueryFile), "old");
  testing::write_text(out.queries() / std::string(kErrorQueryFile), "old");
  const MaybeError result = data_to_sql(out.session, SqlMode::PlainText);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), "Error-Data-Is-Empty");
  EXPECT_EQ(out.session.full_plain_text_sql, "");
  EXPECT_FALSE(std::filesystem::exists(out.queries() / std::string(kLastInsertQueryFile)));
  EXPECT_FALSE(std::filesystem::exists(out.queries() / std::string(kErrorQueryFile)));
  EXPECT_NE(out.console().find("[ERROR] data is empty or document not parsed\n"),
            std::string::npos);
}

TEST(SqlErrors, TablesThatDisagreeWithTheirFirstRowWriteNothing) {
  // Both rows belong to table lots, but the first has the column no and the second the column
  // name. One INSERT has one column list, taken from the first row, so the second cannot fit.
  OutputSession out(
      R"(section: s sub-section: s template: [lots: [lot: [no: none] part: [name: none]]]
                       data: [lots: [lot: [no: 1] part: [name: "x"]]])");
  out.session.config.delete_data_before_insert = true;
  const MaybeError result = data_to_sql(out.session, SqlMode::PlainText);
  ASSERT_TRUE(result);
  EXPECT_EQ(out.session.full_plain_text_sql, "");
  EXPECT_EQ(out.session.list_of_delete_queries, "");
  EXPECT_NE(out.console().find(result->message()), std::string::npos);
}

TEST(SqlErrors, WithoutAnOpenProjectNothingIsBuilt) {
  OutputSession out(R"(section: s sub-section: s template: [] data: [a: 1])");
  // An empty project name is what marks the session as having no open project.
  out.session.project_state.project_name.reset();
  const MaybeError result = data_to_sql(out.session, SqlMode::PlainText);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), "[ERROR] project no open");
  // The whole console is compared, so the check has to come before the run prints anything else.
  EXPECT_EQ(out.console(), "[ERROR] project no open\n");
  EXPECT_EQ(out.session.full_plain_text_sql, "");
}

TEST(SqlErrors, NamesThatAreNotPlainIdentifiersAreQuotedEverywhere) {
  // The hyphen in order-head would read as a minus sign if the name stood bare. Both statements
  // quote the table name, while column names are quoted even when plain.
  OutputSession out(
      R"(section: s sub-section: order-head template: [] rules: [s: [order-head: [id]]]
                       data: [id: 1])");
  out.session.config.delete_data_before_insert = true;
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt);
  // The text is the DELETE part, a blank line, then the inserts, each closed by a blank line.
  EXPECT_EQ(out.session.full_plain_text_sql,
            "DELETE FROM \"order-head\" WHERE \"id\" = 1;\n\n"
            "INSERT INTO \"order-head\" (\"id\")\n VALUES (1)\n ON CONFLICT (\"id\")\n"
            " DO UPDATE SET \"id\" = EXCLUDED.\"id\";\n\n");
}

// An ON CONFLICT clause with an empty column list is not valid SQL, so an empty rule counts as no
// key for the insert. The DELETE step is stricter and refuses the same rule.
TEST(SqlErrors, AnEmptyRuleGivesAPlainInsertNotAnEmptyConflictList) {
  OutputSession out(R"(section: s sub-section: t template: [] rules: [s: [t: []]]
                       data: [id: 1 id2: 1])");
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt);
  // The leading line break is what remains of the DELETE part when there are no deletes.
  EXPECT_EQ(out.session.full_plain_text_sql,
            "\nINSERT INTO t (\"id\", \"id2\")\n VALUES (1, 1);\n\n");
}

// The setting brings only a warning: the run still succeeds.
TEST(SqlErrors, ANoSqlTargetIsWarnedAbout) {
  OutputSession out(R"(section: s sub-section: t template: [] data: [id: 1])");
  out.session.config.target_database = DatabaseName("NoSQL");
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt);
  EXPECT_NE(out.console().find("[PLAIN-TEXT MODE] Data do not send to DB. Check log to see "
                               "request\n[WARNING] To get injection tag works you should use "
                               "target-database: postgresql or sqlite\n"),
            std::string::npos)
      << out.console();
}

}  // namespace
}  // namespace lorvane
