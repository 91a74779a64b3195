// The loop against real databases through the real drivers: SQLite files and the PostgreSQL
// test server, in every pairing of source and target. Refusals come from the databases
// themselves (triggers and missing columns), and afterwards the queue and the target must
// agree: every row marked done has its data exactly once, no waiting row has any.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "jobs/database_links.h"
#include "jobs/db_connect.h"
#include "jobs/odbc_sql_port.h"
#include "jobs/processing_loop.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

enum class Db { SQLite, PostgreSQL };

// An unset variable and an empty one both give nullptr, so LORVANE_PG_PORT="" skips the PostgreSQL
// pairings just as a missing one does.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// One database of the test: a SQLite file or the PostgreSQL server, reached through the port.
struct Database {
  Db kind;
  std::string connection_string;
  std::shared_ptr<SqlConnection> connection;
  std::shared_ptr<SqlStatement> statement;

  // Shares one statement with rows(), which copies its result out at once so that a later exec()
  // cannot disturb it.
  void exec(const std::string& sql) { statement->run(sql); }
  std::vector<Value> rows(const std::string& sql) {
    statement->run(sql);
    return statement->copy();
  }
};

// The parameter is the pair (source, target). The fixture plays the user of the queue: it creates
// the tables, supplies stub document steps and reads both databases back after the loop.
class QueueOnRealDatabases : public ::testing::TestWithParam<std::pair<Db, Db>> {
 protected:
  void SetUp() override {
    auto [source_kind, target_kind] = GetParam();
    const bool needs_pg = source_kind == Db::PostgreSQL || target_kind == Db::PostgreSQL;
    // GTEST_SKIP leaves SetUp here and the test body does not run, but TearDown still does, with
    // source and target at their defaults.
    if (needs_pg && env("LORVANE_PG_PORT") == nullptr) GTEST_SKIP() << "PostgreSQL not running";
    // The server's tables outlive a process, so names carry the process id and a counter: process
    // 4711 starts with jq_4711_1, and its next test uses jq_4711_2.
    suffix = std::to_string(getpid()) + "_" + std::to_string(++counter);
    queue_table = "jq_" + suffix;
    docs_table = "jd_" + suffix;
    parts_table = "jp_" + suffix;

    // An empty file is a valid empty SQLite database. The configuration holds a single SQLite
    // path, so the SQLite-to-SQLite pairing shares this file.
    testing::write_text(dir / "jobs.db", "");
    Config& c = session.config;
    c.sqlite_driver_name = "SQLite3";
    c.sqlite_db_path = (dir / "jobs.db").string();
    c.db_driver = "PostgreSQL Unicode";
    if (needs_pg) {
      c.db_port = env("LORVANE_PG_PORT");
      c.db_user = env("LORVANE_PG_USER") ? env("LORVANE_PG_USER") : "postgres";
      c.db_name = env("LORVANE_PG_DB") ? env("LORVANE_PG_DB") : "lorvane_test";
      // A closing brace and a semicolon both have a meaning in ODBC connection strings, so this
      // password also exercises their escaping.
      c.db_pass = "unused}; by trust";
    }
    c.source_database = DatabaseName(source_kind == Db::SQLite ? "SQLite" : "PostgreSQL");
    c.target_database = DatabaseName(target_kind == Db::SQLite ? "SQLite" : "PostgreSQL");

    session.folders.app_data_folder = dir.path();
    session.folders.log_folder = dir.path() / "logs";
    session.project_state.project_name = "p";
    session.project_state.job_content =
        read_as_block("job-number: 1 xml-table-name: \"" + queue_table +
                      "\" limit: 100 order_by: {id ASC} select-fields: [id xml_path] "
                      "where-condition: [[]]")
            .value;
    // Must follow the configuration above and precede open(), which takes its connection strings
    // from session.databases.
    dbconnect(session, odbc_connector());
    ASSERT_TRUE(session.parser_state.is_source_db_connected) << out.text();
    ASSERT_TRUE(session.parser_state.is_target_db_connected) << out.text();

    // These connections are separate from the session's, so the checks see what the loop committed
    // and not what it still holds in an open transaction.
    source = open(source_kind);
    target = open(target_kind);
    source.exec("CREATE TABLE " + queue_table +
                " (id INTEGER PRIMARY KEY, xml_path TEXT, processed_date TEXT, parsing_status "
                "TEXT, forced_processing TEXT, filling_percent_stat INTEGER)");
    target.exec("CREATE TABLE " + docs_table + " (xml_path TEXT)");
    target.exec("CREATE TABLE " + parts_table + " (xml_path TEXT, n INTEGER)");

    // No XML file is read: the document is just its own path. The loop has to set file_full_path
    // before this step, and the path must arrive unchanged, because expect_agreement() looks for
    // "f1.xml" and the like.
    steps.parse = [](Session& s) -> MaybeError {
      s.data = Value::block(
          {Value::set_word("xml_path"), Value::string(*s.parser_state.file_full_path)});
      return std::nullopt;
    };
    // Two tables per document: the second INSERT can be refused after the first was written.
    steps.deliver_to_database = [this](Session& s) -> MaybeError {
      const Value path = lookup(s.data, "xml_path");
      try {
        // One row here and two in the next INSERT, so a complete document counts 1 in docs_table
        // and 2 in parts_table. Nothing here begins, commits or rolls back; undoing the first
        // INSERT when the second fails is left to the loop.
        s.data_insert_statement->execute_prepared(
            "INSERT INTO " + docs_table + " (\"xml_path\") VALUES (?)", {Value::block({path})});
        s.data_insert_statement->execute_prepared(
            "INSERT INTO " + parts_table + " (\"xml_path\", \"n\") VALUES (?, ?)",
            {Value::block({path, Value::integer(1)}), Value::block({path, Value::integer(2)})});
      } catch (const Error& e) {
        // The refusal is handed back as a value, so the loop meets it as a failed step and not as
        // an exception.
        return e.value();
      }
      return std::nullopt;
    };
    steps.deliver_to_nosql = steps.deliver_to_database;
    steps.filling_percent = [](const Value&) { return 100; };
  }

  void TearDown() override {
    for (Database* db : {&source, &target}) {
      // After a skip the statement is null and there is nothing to drop. SQLite tables live in the
      // temporary folder and need no dropping.
      if (db->kind == Db::PostgreSQL && db->statement) {
        for (const auto& t : {queue_table, docs_table, parts_table}) {
          try {
            // The table goes first and takes its trigger with it; PostgreSQL refuses to drop a
            // function that a trigger still uses. IF EXISTS is needed because, in a mixed pairing,
            // the server holds just one side's tables.
            db->exec("DROP TABLE IF EXISTS " + t);
            db->exec("DROP FUNCTION IF EXISTS refuse_" + t);
          } catch (const Error& e) {
            // Recorded instead of thrown, so that the remaining tables are still dropped.
            ADD_FAILURE() << "clean-up: " << e.what();
          }
        }
      }
    }
  }

  Database open(Db kind) {
    const auto& links = *session.databases;
    // True when the asked kind is the source's kind. With PostgreSQL to SQLite, open(SQLite)
    // compares true with false and takes the target's string; with equal kinds both calls take the
    // source's string.
    const bool source_kind =
        (kind == Db::SQLite) == (session.config.source_database.is(DatabaseKind::SQLite));
    Database db{kind,
                source_kind ? links.source_db_odbc_connection_string
                            : links.target_db_odbc_connection_string,
                nullptr, nullptr};
    db.connection = odbc_connector()(db.connection_string);
    db.statement = db.connection->open_statement();
    return db;
  }

  // Queues ids 1 to n with the paths f1.xml to fn.xml. parsing_status stays NULL, which is what
  // makes a row a waiting one; expect_agreement() rebuilds the path from the id.
  void fill_queue(int n) {
    std::vector<Value> rows;
    for (int i = 1; i <= n; ++i) {
      rows.push_back(
          Value::block({Value::integer(i), Value::string("f" + std::to_string(i) + ".xml")}));
    }
    source.statement->run("INSERT INTO " + queue_table + " (id, xml_path) VALUES (?, ?)", rows);
  }

  // id -> marked; and the documents of the target with their row counts.
  std::map<int, bool> marks() {
    std::map<int, bool> m;
    for (const Value& r : source.rows("SELECT id, parsing_status FROM " + queue_table)) {
      // A NULL status is not a string and so reads as unmarked; whatever text stands there counts
      // as marked.
      m[r.as_block().values()[0].as_integer()] = r.as_block().values()[1].is_string();
    }
    return m;
  }
  void expect_agreement() {
    std::map<std::string, int> docs, parts;
    for (const Value& r : target.rows("SELECT xml_path FROM " + docs_table))
      ++docs[form(r.as_block().values()[0])];
    for (const Value& r : target.rows("SELECT xml_path FROM " + parts_table))
      ++parts[form(r.as_block().values()[0])];
    for (auto [id, marked] : marks()) {
      const std::string path = "f" + std::to_string(id) + ".xml";
      // A path without rows reads as 0 from the map. A marked document delivered twice would give
      // 2 here, and a half-written one would show as 1 against 0.
      EXPECT_EQ(docs[path], marked ? 1 : 0) << path;
      EXPECT_EQ(parts[path], marked ? 2 : 0) << path;
    }
  }
  int marked_count() {
    int n = 0;
    for (auto [id, marked] : marks()) n += marked;
    return n;
  }

  static inline int counter = 0;
  testing::TempDir dir;
  CapturedConsole out;
  // Built from out.console, so out has to stay declared above it: members are initialised in
  // declaration order.
  Session session{out.console};
  DocumentSteps steps;
  Database source{Db::SQLite, {}, nullptr, nullptr};
  Database target{Db::SQLite, {}, nullptr, nullptr};
  std::string suffix, queue_table, docs_table, parts_table;
};

// Makes the database refuse a statement: a SQLite trigger or a PostgreSQL rule-raising trigger.
void refuse(Database& db, const std::string& name, const std::string& table,
            const std::string& event, const std::string& condition) {
  // The condition is pasted into either dialect, so it may use just what both understand, such as
  // NEW.xml_path or OLD.id. Callers name the trigger "refuse_" plus the table, the name under
  // which TearDown drops the function.
  if (db.kind == Db::SQLite) {
    // ABORT undoes the refused statement alone and leaves the transaction open, so earlier INSERTs
    // of the document remain until someone rolls back.
    db.exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " WHEN " + condition +
            " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    return;
  }
  // RETURN NEW lets the other rows through; a BEFORE trigger returning NULL would drop them
  // silently. The function must exist before the trigger that names it.
  db.exec("CREATE FUNCTION " + name + "() RETURNS trigger AS $$ BEGIN IF " + condition +
          " THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
  db.exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
          " FOR EACH ROW EXECUTE FUNCTION " + name + "()");
}

TEST_P(QueueOnRealDatabases, SeveralBatchesEmptyTheQueue) {
  fill_queue(250);  // limit 100: three batches
  EXPECT_EQ(run_processing_loop(session, steps), std::nullopt) << out.text();
  // The last batch holds the remainder: 250 - 100 - 100 = 50.
  EXPECT_NE(out.text().find("count-files-in-response: 50\n"), std::string::npos);
  EXPECT_EQ(marked_count(), 250);
  expect_agreement();
}

TEST_P(QueueOnRealDatabases, ARefusedInsertMarksNothingAndWritesNothingOfTheDocument) {
  fill_queue(4);
  // The row of f3.xml in docs_table is accepted before parts_table refuses, so agreement requires
  // that first row to be gone again. Row 4 stays waiting because the run ends at the error.
  refuse(target, "refuse_" + parts_table, parts_table, "INSERT", "NEW.xml_path = 'f3.xml'");
  EXPECT_TRUE(run_processing_loop(session, steps).has_value());
  EXPECT_EQ(marks(), (std::map<int, bool>{{1, true}, {2, true}, {3, false}, {4, false}}));
  expect_agreement();
}

TEST_P(QueueOnRealDatabases, ARefusedStatusUpdateKeepsTheDocumentOut) {
  fill_queue(4);
  // Here the target accepts the document and the queue refuses the mark, so f2.xml must not remain
  // in the target either.
  refuse(source, "refuse_" + queue_table, queue_table, "UPDATE", "OLD.id = 2");
  EXPECT_TRUE(run_processing_loop(session, steps).has_value());
  EXPECT_NE(out.text().find("[ERROR] Please check source XML table structure"), std::string::npos);
  EXPECT_EQ(marks(), (std::map<int, bool>{{1, true}, {2, false}, {3, false}, {4, false}}));
  expect_agreement();
}

TEST_P(QueueOnRealDatabases, AStoppedRunIsResumed) {
  fill_queue(6);
  refuse(target, "refuse_" + parts_table, parts_table, "INSERT", "NEW.xml_path = 'f4.xml'");
  EXPECT_TRUE(run_processing_loop(session, steps).has_value());
  // PostgreSQL needs the table in DROP TRIGGER, while SQLite takes the trigger name alone.
  if (target.kind == Db::SQLite) {
    target.exec("DROP TRIGGER refuse_" + parts_table);
  } else {
    target.exec("DROP TRIGGER refuse_" + parts_table + " ON " + parts_table);
  }
  EXPECT_EQ(run_processing_loop(session, steps), std::nullopt) << out.text();
  // The first run marks 1 to 3 and the second takes 4 to 6; the agreement check would show a
  // second delivery of the first three.
  EXPECT_EQ(marked_count(), 6);
  expect_agreement();
}

TEST_P(QueueOnRealDatabases, StatusColumnsAndFillingPercentage) {
  fill_queue(1);
  session.config.xml_filling_stat = true;
  EXPECT_EQ(run_processing_loop(session, steps), std::nullopt) << out.text();
  auto rows = source.rows("SELECT parsing_status, filling_percent_stat, processed_date FROM " +
                          queue_table);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(form(rows[0].as_block().values()[0]), "success");
  EXPECT_EQ(form(rows[0].as_block().values()[1]), "100");
  EXPECT_EQ(form(rows[0].as_block().values()[2]).size(), 16u);  // 2025-03-26 14:05
}

TEST_P(QueueOnRealDatabases, AQueueTableWhoseNameNeedsQuotingIsQueriedClaimedAndMarked) {
  // A blank and double quotes in the job's table name: every query quotes it, inner quotes
  // doubled.
  const std::string name = "jq \"q\" " + suffix;
  const std::string quoted = "\"jq \"\"q\"\" " + suffix + "\"";
  source.exec("CREATE TABLE " + quoted +
              " (id INTEGER PRIMARY KEY, xml_path TEXT, processed_date TEXT, parsing_status "
              "TEXT, forced_processing TEXT, filling_percent_stat INTEGER)");
  // Set as a value, since the quotes inside the name would end the string in the notation text
  // that SetUp reads.
  assign(session.project_state.job_content, Value::word("xml-table-name"), Value::string(name));
  source.statement->run("INSERT INTO " + quoted + " (id, xml_path) VALUES (?, ?)",
                        {Value::block({Value::integer(1), Value::string("f1.xml")}),
                         Value::block({Value::integer(2), Value::string("f2.xml")})});
  const MaybeError result = run_processing_loop(session, steps);
  const auto marked =
      source.rows("SELECT COUNT(*) FROM " + quoted + " WHERE parsing_status = 'success'");
  // TearDown does not know this table, so it is dropped before the checks, where a failing ASSERT
  // would leave the test early. Result and count are taken beforehand.
  if (source.kind == Db::PostgreSQL) source.exec("DROP TABLE " + quoted);
  EXPECT_EQ(result, std::nullopt) << out.text();
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(form(marked[0].as_block().values()[0]), "2");
}

// Test names may hold just letters, digits and underscores, hence "SQLiteToPostgreSQL" without a
// separator.
std::string pairing_name(const ::testing::TestParamInfo<std::pair<Db, Db>>& p) {
  auto name = [](Db d) {
    return d == Db::SQLite ? std::string("SQLite") : std::string("PostgreSQL");
  };
  return name(p.param.first) + "To" + name(p.param.second);
}

INSTANTIATE_TEST_SUITE_P(Pairings, QueueOnRealDatabases,
                         ::testing::Values(std::pair{Db::SQLite, Db::SQLite},
                                           std::pair{Db::SQLite, Db::PostgreSQL},
                                           std::pair{Db::PostgreSQL, Db::SQLite},
                                           std::pair{Db::PostgreSQL, Db::PostgreSQL}),
                         pairing_name);

}  // namespace
}  // namespace lorvane
