#include "jobs/processing_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>

#include "fake_queue.h"
#include "jobs/database_links.h"
#include "jobs/document_delivery.h"
#include "odbc/errors.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::FakeQueue;
using testing::FakeSourceStatement;
using testing::FakeTarget;
using testing::QueueRow;

// A session connected to the fake queue and target, with steps whose parse puts the file's path
// into `data` and whose delivery inserts it (two tables: the second can be refused after the
// first was written).
struct LoopRun {
  LoopRun(int rows, bool same_database, std::string job_extra = "",
          std::string fields = "id xml_path") {
    for (int i = 1; i <= rows; ++i)
      queue.rows.push_back({Value::integer(i), "f" + std::to_string(i) + ".xml", {}, false, ""});
    session.folders.app_data_folder = dir.path();
    session.folders.log_folder = dir.path() / "logs";
    session.project_state.project_name = "p";
    session.project_state.job_content =
        read_as_block(
            "job-number: 1 xml-table-name: \"xml_files\" limit: 1000 order_by: {id ASC} "
            "select-fields: [" +
            fields + "] where-condition: [[" + job_extra + "]]")
            .value;
    session.data_pointer = read("#(xml_path: none source: none)").value;
    session.parser_state.is_source_db_connected = true;
    session.parser_state.is_target_db_connected = true;
    auto links = std::make_shared<DatabaseLinks>();
    links->source_db_odbc_connection_string = "driver={SQLite3};database=q.db;";
    links->target_db_odbc_connection_string =
        same_database ? links->source_db_odbc_connection_string : "driver={SQLite3};database=t.db;";
    links->xml_files_statement = std::make_shared<FakeSourceStatement>(queue);
    links->targetdb_connection = std::make_shared<testing::FakeSourceConnection>(queue);
    links->sourcedb_connection = std::make_shared<testing::FakeSourceConnection>(queue);
    session.databases = links;
    session.data_insert_statement = target;

    steps.parse = [this](Session& s) -> MaybeError {
      const std::string path = *s.parser_state.file_full_path;
      if (missing.count(path)) return make_error(ErrorId::FileNotFound);
      if (keep_record.count(path)) return std::nullopt;  // same content: record kept
      s.data = Value::block(
          {Value::set_word("xml_path"), Value::string(path), Value::set_word("source"), Value()});
      if (unknown.count(path)) s.parser_state.unknown_tag_list.push_back("[\"x\" \"y\"]");
      return std::nullopt;
    };
    steps.deliver_to_database = [this](Session& s) -> MaybeError {
      const Value path = lookup(s.data, "xml_path");
      s.data_insert_statement->execute_prepared("INSERT INTO docs (\"xml_path\")\n VALUES (?)",
                                                {Value::block({path})});
      if (refused.count(path.as_string())) return make_error("Insert refused for table: items");
      delivered_sources.push_back(form(lookup(s.data, "source")));
      return std::nullopt;
    };
    steps.deliver_to_nosql = steps.deliver_to_database;
    steps.filling_percent = [](const Value&) { return 50; };
  }

  MaybeError run() { return run_processing_loop(session, steps); }

  std::string out() const { return console.text(); }
  int lines_starting(const std::string& prefix) const {
    int n = 0;
    std::istringstream in(out());
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

  // The queue and the target agree: every marked row has its document exactly once, and no
  // waiting row has any of its data in the target.
  void expect_agreement() const {
    std::multiset<std::string> docs(target->documents.begin(), target->documents.end());
    for (const QueueRow& r : queue.rows) {
      EXPECT_EQ(docs.count(r.path), r.done ? 1u : 0u) << r.path;
    }
    EXPECT_FALSE(target->in_transaction);
  }
  std::vector<bool> done() const {
    std::vector<bool> d;
    for (const auto& r : queue.rows) d.push_back(r.done);
    return d;
  }

  testing::TempDir dir;
  FakeQueue queue;
  std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>(queue);
  CapturedConsole console;
  Session session{console.console};
  DocumentSteps steps;
  std::set<std::string> missing, unknown, refused, keep_record;
  std::vector<std::string> delivered_sources;
};

class ProcessingLoop : public ::testing::TestWithParam<bool> {};

TEST_P(ProcessingLoop, EmptiesTheQueueBatchAfterBatch) {
  LoopRun run(2500, GetParam());
  EXPECT_EQ(run.run(), std::nullopt);
  EXPECT_EQ(run.lines_starting("count-files-in-response: 1000"), 2);
  EXPECT_EQ(run.lines_starting("count-files-in-response: 500"), 1);
  EXPECT_EQ(run.lines_starting("[ERROR] No files for processing"), 1);
  EXPECT_EQ(run.queue.queries.size(), 4u);
  EXPECT_EQ(run.session.parser_state.processed_count, 2500);
  EXPECT_TRUE(run.session.parser_state.is_process_active);
  EXPECT_EQ(run.target->begins, 2500);
  run.expect_agreement();
}

TEST_P(ProcessingLoop, EmptyQueueIsASuccess) {
  LoopRun run(0, GetParam());
  EXPECT_EQ(run.run(), std::nullopt);
  EXPECT_EQ(run.out(),
            "[WARINING] Telegram loggining is turn off\n[ERROR] No files for processing\n");
}

struct FailureCase {
  const char* name;
  std::function<void(LoopRun&)> arrange;  // acts on the second of three rows
  std::string error;                      // the message of the error the run returns
  std::vector<bool> done;
  std::string line;  // a console line the run prints
};

TEST_P(ProcessingLoop, AFailureStopsTheRunAndTheQueueAgreesWithTheTarget) {
  const std::vector<FailureCase> cases = {
      {"NULL id",
       [](LoopRun& r) { r.queue.rows[1].id = Value(); },
       "[ERROR] id field is NULL",
       {true, false, false},
       "[Warning] Parsing was stopped!"},
      {"NULL id after unknown chains",
       [](LoopRun& r) {
         r.unknown.insert("f1.xml");
         r.queue.rows[1].id = Value();
       },
       "[ERROR] id field is NULL",
       {true, false, false},
       "[ERROR] Can't parse file from DB. There is some unknown-tag-list"},
      {"missing file",
       [](LoopRun& r) { r.missing.insert("f2.xml"); },
       "File-Not-Found",
       {true, false, false},
       "[ERROR] Parsing From DB was stoppend because an error: File-Not-Found"},
      {"unknown chains",
       [](LoopRun& r) { r.unknown.insert("f2.xml"); },
       "unknown-tags",
       {true, true, false},
       "[ERROR] Can't parse file from DB. There is some unknown-tag-list"},
      {"refused insert",
       [](LoopRun& r) { r.refused.insert("f2.xml"); },
       "Insert refused for table: items",
       {true, false, false},
       "[Warning] Parsing was stopped!"},
      {"refused status update",
       [](LoopRun& r) { r.queue.refuse_status_for.insert(2); },
       "script bad-bad update 42703 column \"processed_date\" missing",
       {true, false, false},
       "[ERROR] Please check source XML table structure"},
      {"refused commit",
       [](LoopRun& r) {
         r.steps.filling_percent = [&r](const Value&) {
           r.target->refuse_commit = r.session.parser_state.processed_count == 1;
           return 50;
         };
         r.session.config.xml_filling_stat = true;
       },
       "script bad-bad commit 40001 could not serialize",
       {true, false, false},
       "[ERROR] The document could not be committed: script bad-bad commit 40001 could not "
       "serialize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run(3, GetParam());
    c.arrange(run);
    MaybeError result = run.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->message(), c.error);
    EXPECT_EQ(run.done(), c.done);
    EXPECT_FALSE(run.session.parser_state.is_process_active && c.error != "unknown-tags");
    EXPECT_EQ(run.lines_starting(c.line), 1) << run.out();
    run.expect_agreement();
  }
}

TEST_P(ProcessingLoop, AStoppedRunIsResumedWithNothingLostOrDoneTwice) {
  LoopRun run(5, GetParam());
  run.refused.insert("f3.xml");
  ASSERT_TRUE(run.run().has_value());
  run.refused.clear();
  EXPECT_EQ(run.run(), std::nullopt);
  EXPECT_EQ(run.done(), std::vector<bool>(5, true));
  run.expect_agreement();
}

// A raised driver error whose SQLSTATE says the connection was lost.
[[noreturn]] void lose_connection() {
  throw odbc::OdbcError(
      ErrorId::BadBad,
      {Value::word("ODBC"), Value::block({Value::string("08S01"), Value::integer(35),
                                          Value::string("server closed the connection")})});
}

// Commits that fail on the second document, each mark committing on its own (as when documents
// take longer than the shared marks' interval). The target commits first: a failed or lost
// target commit leaves the row waiting with nothing delivered; a failed mark after the target's
// commit leaves the row waiting with its document delivered, and the next run delivers it again
// (two databases: at least once).
TEST_P(ProcessingLoop, ACommitThatFailsOrIsLostNeverMarksARowWithoutItsData) {
  const bool one_database = GetParam();
  struct Case {
    const char* name;
    bool source_commit;  // the mark's commit on the source fails, not the target's
    bool lost;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"target commit lost", false, true, connection_lost_line("target", Value::integer(2))},
      {"source commit lost", true, true, connection_lost_line("source", Value::integer(2))},
      {"source commit refused", true, false,
       "[ERROR] The mark of row 2 could not be committed; it is delivered again: script bad-bad "
       "commit 40001 could not serialize"},
  };
  for (const auto& c : cases) {
    // One database has no commit of its own for the mark.
    if (one_database && c.source_commit) continue;
    SCOPED_TRACE(c.name);
    LoopRun run(3, one_database);
    run.steps.shared_marks_interval = std::chrono::milliseconds(0);
    int commits = 0;
    auto fail_second = [&run, &commits, lost = c.lost]() {
      if (++commits != 2) return;
      if (lost) lose_connection();
      raise(library_error(ErrorId::BadBad, {"commit", "40001 could not serialize"}, {"40001"}));
    };
    if (c.source_commit) {
      run.queue.on_commit = fail_second;
    } else {
      run.target->on_commit = fail_second;
    }
    ASSERT_TRUE(run.run().has_value());
    EXPECT_EQ(run.lines_starting(c.line), 1) << run.out();
    EXPECT_EQ(run.done(), (std::vector<bool>{true, false, false})) << run.out();
    EXPECT_FALSE(run.session.parser_state.is_process_active);
    const auto delivered = [&run](const std::string& path) {
      return std::count(run.target->documents.begin(), run.target->documents.end(), path);
    };
    EXPECT_EQ(delivered("f2.xml"), c.source_commit ? 1 : 0);

    run.queue.on_commit = nullptr;
    run.target->on_commit = nullptr;
    EXPECT_EQ(run.run(), std::nullopt) << run.out();
    EXPECT_EQ(run.done(), std::vector<bool>(3, true));
    EXPECT_EQ(delivered("f1.xml"), 1);
    EXPECT_EQ(delivered("f2.xml"), c.source_commit ? 2 : 1);
    EXPECT_EQ(delivered("f3.xml"), 1);
  }
}

// Over two databases with a SQLite queue the marks of the documents delivered within the
// interval share one source commit. A failed shared commit leaves all its rows waiting with
// their documents delivered (one line each), and the next run delivers them again; a failed
// target commit takes only its own row's mark back, the marks before it still commit.
TEST(SharedMarks, AFailedCommitLeavesItsRowsWaitingAndMarksNoRowWithoutItsData) {
  struct Case {
    const char* name;
    bool source_commit;  // the shared mark commit fails, not the second document's target commit
    bool lost;
    std::vector<std::string> lines;
    std::vector<bool> done_after_failure;
    std::vector<long> delivered_in_the_end;
  };
  const auto lost_line = [](int id) { return connection_lost_line("source", Value::integer(id)); };
  const auto refused_line = [](int id) {
    return "[ERROR] The mark of row " + std::to_string(id) +
           " could not be committed; it is delivered again: script bad-bad commit 40001 could "
           "not serialize";
  };
  const std::vector<Case> cases = {
      {"shared commit lost",
       true,
       true,
       {lost_line(1), lost_line(2), lost_line(3)},
       {false, false, false},
       {2, 2, 2}},
      {"shared commit refused",
       true,
       false,
       {refused_line(1), refused_line(2), refused_line(3)},
       {false, false, false},
       {2, 2, 2}},
      {"target commit lost",
       false,
       true,
       {connection_lost_line("target", Value::integer(2))},
       {true, false, false},
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run(3, false);
    run.steps.shared_marks_interval = std::chrono::hours(1);
    int target_commits = 0;
    const auto fail = [lost = c.lost]() {
      if (lost) lose_connection();
      raise(library_error(ErrorId::BadBad, {"commit", "40001 could not serialize"}, {"40001"}));
    };
    if (c.source_commit) {
      run.queue.on_commit = fail;
    } else {
      run.target->on_commit = [&target_commits, &fail]() {
        if (++target_commits == 2) fail();
      };
    }
    ASSERT_TRUE(run.run().has_value());
    for (const auto& line : c.lines) EXPECT_EQ(run.lines_starting(line), 1) << run.out();
    EXPECT_EQ(run.done(), c.done_after_failure) << run.out();
    EXPECT_FALSE(run.session.parser_state.is_process_active);
    EXPECT_FALSE(run.queue.in_transaction);

    run.queue.on_commit = nullptr;
    run.target->on_commit = nullptr;
    EXPECT_EQ(run.run(), std::nullopt) << run.out();
    EXPECT_EQ(run.done(), std::vector<bool>(3, true));
    for (int i = 0; i < 3; ++i) {
      const std::string path = "f" + std::to_string(i + 1) + ".xml";
      EXPECT_EQ(std::count(run.target->documents.begin(), run.target->documents.end(), path),
                c.delivered_in_the_end[static_cast<std::size_t>(i)])
          << path;
    }
  }
}

// One database keeps its marks in each document's own transaction; a run over two databases
// (tables elsewhere, or the document store) with a SQLite queue shares its marks' commits: one
// source commit for a batch of quick documents, each delivered by its own step.
TEST(SharedMarks, OnlyATwoDatabaseRunOverASqliteQueueSharesItsCommits) {
  enum class Target { SameDatabase, OtherDatabase, DocumentStore };
  for (const Target kind : {Target::SameDatabase, Target::OtherDatabase, Target::DocumentStore}) {
    SCOPED_TRACE(static_cast<int>(kind));
    LoopRun run(5, kind == Target::SameDatabase);
    std::vector<std::string> stored;
    if (kind == Target::DocumentStore) {
      run.session.config.target_database = DatabaseName("NoSQL");
      run.steps.deliver_to_nosql = [&stored](Session& s) -> MaybeError {
        stored.push_back(lookup(s.data, "xml_path").as_string());
        return std::nullopt;
      };
    }
    run.steps.shared_marks_interval = std::chrono::hours(1);
    int source_commits = 0;
    run.queue.on_commit = [&source_commits]() { ++source_commits; };
    EXPECT_EQ(run.run(), std::nullopt) << run.out();
    EXPECT_EQ(run.done(), std::vector<bool>(5, true));
    EXPECT_EQ(source_commits, kind == Target::SameDatabase ? 0 : 1);
    EXPECT_EQ(stored.size(), kind == Target::DocumentStore ? 5u : 0u);
    EXPECT_EQ(run.target->documents.size(), kind == Target::DocumentStore ? 0u : 5u);
    EXPECT_FALSE(run.queue.in_transaction);
  }
}

TEST_P(ProcessingLoop, SourceQueryRefused) {
  LoopRun run(3, GetParam());
  run.queue.refuse_select = true;
  ASSERT_TRUE(run.run().has_value());
  EXPECT_EQ(run.lines_starting("[ERROR] Connection not open or connection error!"), 1);
  EXPECT_TRUE(run.session.parser_state.is_process_active);
}

INSTANTIATE_TEST_SUITE_P(SourceAndTarget, ProcessingLoop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "OneDatabase" : "TwoDatabases";
                         });

TEST(ProcessingLoopSetup, WithoutSourceConnectionNothingRuns) {
  LoopRun run(3, false);
  run.session.parser_state.is_source_db_connected = false;
  EXPECT_EQ(run.run(), make_error(ErrorId::NoDbConnection));
  EXPECT_EQ(run.out(), "");
  EXPECT_TRUE(run.queue.queries.empty());
}

TEST(ProcessingLoopSetup, AJobNumberWithoutSubConfigurationIsRefused) {
  LoopRun run(3, false);
  assign(run.session.project_state.job_content, Value::word("job-number"), Value::integer(2));
  EXPECT_TRUE(run.run().has_value());
  EXPECT_TRUE(run.queue.queries.empty());
}

TEST(StatusUpdate, MarksWithTimeStampForcedFlagAndPercentage) {
  LoopRun run(1, false, "forced_processing: true");
  run.session.config.xml_filling_stat = true;
  EXPECT_EQ(run.run(), std::nullopt);
  EXPECT_TRUE(std::regex_match(
      run.queue.rows[0].status_sql,
      std::regex("UPDATE xml_files SET processed_date = '\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d', "
                 "\"parsing_status\" = 'success', forced_processing = NULL, "
                 "filling_percent_stat = 50 WHERE id = \\?;")))
      << run.queue.rows[0].status_sql;
  EXPECT_EQ(run.lines_starting("filling_percent_stat: 50"), 1);
}

TEST(ExtraColumns, FillEmptyTemplateKeysAndFollowTheRowWhenTheRecordIsKept) {
  LoopRun run(3, false, "", "id xml_path source region");
  for (auto& r : run.queue.rows) r.extra = {Value::string("src-" + form(r.id)), Value::integer(9)};
  run.keep_record.insert("f2.xml");  // same content as f1: the parser keeps f1's record
  EXPECT_EQ(run.run(), std::nullopt);
  // region is no template key; source follows each row even when the record was kept.
  EXPECT_EQ(run.delivered_sources, (std::vector<std::string>{"src-1", "src-2", "src-3"}));
}

TEST(XmlFilePath, JoinsTheRootFolder) {
  EXPECT_EQ(xml_file_path("C:\\xml", "a\\b.xml"), "C:\\xml/a\\b.xml");
  EXPECT_EQ(xml_file_path("C:\\xml\\", "a\\b.xml"), "C:\\xml\\a\\b.xml");
  EXPECT_EQ(xml_file_path("/data", "/abs/b.xml"), "/data/abs/b.xml");
  EXPECT_EQ(xml_file_path("", "a\\b.xml"), "a\\b.xml");
}

}  // namespace
}  // namespace lorvane
