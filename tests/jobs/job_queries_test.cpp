/*
 * Checks the SQL text generated from a job: the selected columns, the table, the conditions, the
 * order and the limit. Each test writes a job in the block notation or edits its content in place,
 * calls a generator on the session and compares the exact text, spaces included. The count query
 * shares the table and conditions of the batch query but has no order or limit. No database is
 * involved, so quoting is judged by the text alone.
 */
#include "jobs/job_queries.h"

#include <gtest/gtest.h>

#include <optional>

#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::TempDir;

// A session whose job is the new-project template with the given sub-configuration and order.
struct JobSession {
  // The sub-configuration becomes the first and only inner block of where-condition, which
  // job-number 1 selects. Order is pasted in as notation, so it must include its braces.
  explicit JobSession(const std::string& sub_configuration, const std::string& order = "{id ASC}") {
    session.folders.app_data_folder = dir.path();
    session.folders.log_folder = dir.path() / "logs";
    auto job = read_as_block(
        "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: 1000\norder_by: " + order +
        "\nselect-fields: [id xml_path]\nwhere-condition: [[" + sub_configuration + "]]");
    // A fatal ASSERT cannot be used in a constructor, because it expands to a return with a value.
    EXPECT_TRUE(job.ok()) << job.error->text();
    session.project_state.job_content = job.value;
  }
  TempDir dir;
  CapturedConsole out;
  Session session{out.console};
};

TEST(JobQueries, ConditionsOfEveryValueKind) {
  // The fixed part ends in a space and each condition starts with one, which explains the double
  // spaces in the expected texts.
  const std::string base =
      "SELECT \"id\", \"xml_path\" FROM xml_files WHERE parsing_status IS NULL ";
  const std::string tail = " ORDER BY \"id\" ASC LIMIT 1000;";
  // The value's kind and length pick the form. Two dates make an inclusive range, one date an
  // equality, and three dates no condition, as does an empty list. Lists of other strings or of
  // integers become IN, and the texts "NOT NULL" and "null" become IS tests instead of literals.
  struct Case {
    std::string sub;
    std::string conditions;
  } cases[] = {
      {"", ""},
      {"status: \"new\" region: [1 2 3]", " AND \"status\" = 'new' AND \"region\" IN (1, 2, 3)"},
      {"created: [\"2024-01-01\" \"2024-01-31\"]",
       " AND \"created\" >= DATE('2024-01-01') AND \"created\" <= DATE('2024-01-31')"},
      {"created: [\"2024-01-01\"]", " AND \"created\" = DATE('2024-01-01')"},
      {"created: [\"2024-01-01\" \"2024-01-02\" \"2024-01-03\"]", ""},
      {"kind: [\"draft\" \"new\"]", " AND \"kind\" IN ('draft', 'new')"},
      {"flag: true", " AND \"flag\" IS true"},
      {"flag: false", " AND \"flag\" IS false"},
      {"note: \"NOT NULL\"", " AND \"note\" IS NOT NULL"},
      {"note: \"null\"", " AND \"note\" IS NULL"},
      {"region: 7", " AND \"region\" = 7"},
      {"region: []", ""},
      // A quote inside a value stays inside the literal.
      {"owner: \"O'Brien\"", " AND \"owner\" = 'O''Brien'"},
      {"owner: \"x' OR '1'='1\"", " AND \"owner\" = 'x'' OR ''1''=''1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    JobSession job(c.sub);
    EXPECT_EQ(generate_full_select_query(job.session), base + c.conditions + tail);
    // The same job gives the same text on every later batch.
    EXPECT_EQ(generate_full_select_query(job.session), base + c.conditions + tail);
  }
}

TEST(JobQueries, UnknownConditionKindIsReportedAndLeftOut) {
  // The decimal 1.5 is a kind without a condition form. It is reported once and skipped, and the
  // status condition after it must survive.
  JobSession job("weight: 1.5 status: \"new\"");
  EXPECT_EQ(
      generate_where_condition(job.session),
      " WHERE parsing_status IS NULL  AND \"status\" = 'new' ORDER BY \"id\" ASC LIMIT 1000;");
  EXPECT_EQ(job.out.text(), "[ERROR] Unkown type during job SQL generation\n");
}

TEST(JobQueries, OrderByForms) {
  JobSession quoted("", "{\"created_at\" DESC}");
  // The column may be given as a quoted string or as a plain word and is quoted in the SQL either
  // way. Without a direction, LIMIT follows the column directly.
  EXPECT_NE(generate_where_condition(quoted.session).find(" ORDER BY \"created_at\" DESC LIMIT"),
            std::string::npos);
  JobSession no_direction("", "{created_at}");
  EXPECT_NE(generate_where_condition(no_direction.session).find(" ORDER BY \"created_at\" LIMIT"),
            std::string::npos);
}

TEST(JobQueries, CountQueryAndTheLogFiles) {
  JobSession job("kind: [\"draft\"]");
  // This one call prints its name and writes two files, the count query and the full batch query,
  // so both texts can be checked from the log folder.
  const std::string count = count_of_unprocessed_files_sql_query(job.session);
  EXPECT_EQ(
      count,
      "SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL  AND \"kind\" IN ('draft') ");
  EXPECT_EQ(job.out.text(), "count-of-unprocessed-files-sql-query\n");
  const auto queries = job.dir.path() / "logs" / "queries";
  EXPECT_EQ(testing::read_text(queries / "count-select-job-query.txt"), count);
  EXPECT_EQ(testing::read_text(queries / "select-job-query.txt"),
            "SELECT \"id\", \"xml_path\" FROM xml_files WHERE parsing_status IS NULL  AND \"kind\" "
            "IN ('draft') ORDER BY \"id\" ASC LIMIT 1000;");
  // The quiet variant must return the same text as the logging one.
  EXPECT_EQ(quiet_count_query(job.session), count);

  JobSession empty("");
  EXPECT_EQ(count_of_unprocessed_files_sql_query(empty.session),
            "SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL  ");
}

TEST(JobQueries, TableAndColumnNamesCannotEndTheirQuoting) {
  // A plain or dotted name passes as it is, and so does a name with complete quoting. Otherwise
  // the whole text is wrapped and its inner quotes are doubled: "open with its single quote
  // becomes """open", and a..b is wrapped because its middle part is empty.
  struct Case {
    std::optional<std::string> table;  // none: the job has no xml-table-name
    std::string in_sql;
  } cases[] = {
      {std::nullopt, "xml_files"},
      {"queue", "queue"},
      {"public.queue", "public.queue"},
      // Quoted by the job itself, as a case-sensitive name needs: kept.
      {"\"Queue\"", "\"Queue\""},
      {"public.\"My \"\"Q\"\"\"", "public.\"My \"\"Q\"\"\""},
      // Anything else is quoted here, inner quotes doubled.
      {"my queue", "\"my queue\""},
      {"q\" WHERE 1=1 --", "\"q\"\" WHERE 1=1 --\""},
      {"\"open", "\"\"\"open\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"a..b", "\"a..b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.value_or("(none)"));
    JobSession job("");
    // A reference, not a copy, so that the edits below change the job the generators read.
    Value& content = job.session.project_state.job_content;
    if (c.table) {
      assign(content, Value::word("xml-table-name"), Value::string(*c.table));
    } else {
      auto& values = content.as_block().values();
      // Keys and values lie side by side in one flat sequence. job-number and its value take
      // positions 0 and 1, so the table key and its value are 2 and 3; the end position 4 is not
      // erased. Reordering the template in JobSession would break this.
      values.erase(values.begin() + 2, values.begin() + 4);  // xml-table-name and its value
    }
    EXPECT_EQ(queue_table_name(job.session), c.in_sql);
    EXPECT_EQ(quiet_count_query(job.session),
              "SELECT COUNT(*) FROM " + c.in_sql + " WHERE parsing_status IS NULL  ");
  }

  JobSession job("");
  // A field given as a string may hold a quote, which is doubled inside the quoted column name:
  // xml"path becomes "xml""path".
  assign(job.session.project_state.job_content, Value::word("select-fields"),
         Value::block({Value::word("id"), Value::string("xml\"path")}));
  EXPECT_EQ(generate_select_part(job.session), "SELECT \"id\", \"xml\"\"path\" FROM xml_files");
}

TEST(JobQueries, KeysOfAnotherKindAreWrittenAsTheyRead) {
  JobSession job("");
  Value& content = job.session.project_state.job_content;
  // The limit is a string instead of an integer and the order a bare word instead of a block; both
  // still give a usable clause.
  assign(content, Value::word("limit"), Value::string("25"));
  assign(content, Value::word("order_by"), Value::word("created_at"));
  EXPECT_EQ(where_condition_text(job.session, nullptr),
            " WHERE parsing_status IS NULL  ORDER BY \"created_at\" LIMIT 25;");
}

TEST(JobQueries, AConditionTextWithANulOrABrokenByteLeavesAsWellFormedText) {
  JobSession job("");
  // The explicit length of 4 keeps the bytes after the NUL; built from the literal alone, the
  // string would stop after the first letter.
  Value sub = Value::block({Value::set_word("owner"), Value::string(std::string("a\0b\xff", 4))});
  assign(job.session.project_state.job_content, Value::word("where-condition"),
         Value::block({sub}));
  // The bytes EF BF BD are the UTF-8 form of U+FFFD, which replaces both the NUL and the stray FF.
  // The literal is split before b because b is a hex digit and would otherwise be read as part of
  // the \xBD escape.
  EXPECT_EQ(where_condition_text(job.session, nullptr),
            " WHERE parsing_status IS NULL  AND \"owner\" = 'a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD' ORDER BY \"id\" ASC LIMIT 1000;");
}

TEST(JobQueries, MissingSubConfiguration) {
  JobSession job("");
  // The job holds one sub-configuration, so number 3 points past the end, and the lookup must come
  // back empty.
  assign(job.session.project_state.job_content, Value::word("job-number"), Value::integer(3));
  EXPECT_FALSE(active_sub_configuration(job.session));
}

}  // namespace
}  // namespace lorvane
