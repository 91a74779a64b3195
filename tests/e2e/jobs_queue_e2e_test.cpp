// `lorvane -proj=NAME -noui -start` on a hand-made project whose queue is a SQLite file: the
// exit status tells an emptied queue from a run that stopped on a failure.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::TempDir;

// Drives the built program as a separate process against a throwaway home folder and judges it by
// exit status, console lines and what the queue table holds afterwards. The constructor lays out
// project q and creates an empty queue; a test may then add a row or replace the configuration
// before calling start(). The temporary folder belongs to the struct, so the struct must outlive
// the run and any later look at the database.
struct QueueProject {
  QueueProject() {
    project = home.path() / "Lorvane" / "projects" / "q";
    std::filesystem::create_directories(project / "templates");
    std::filesystem::create_directories(project / "rules");
    std::filesystem::create_directories(project / "ignores");
    db = home.path() / "queue.db";
    // The db path must already be set, because the helper builds its shell command from it.
    sqlite(
        "CREATE TABLE xml_files (id INTEGER, xml_path TEXT, processed_date TEXT, "
        "parsing_status TEXT, forced_processing TEXT, filling_percent_stat INTEGER);");
    // Source and target are both SQLite and share the one sqlite-db-path, so the queue file serves
    // both roles.
    testing::write_text(project / "config.txt",
                        "root-xml-folder: \"" + home.path().string() +
                            "\"\nconnect-to-db-at-project-opening: true\n"
                            "source-database: \"SQLite\"\ntarget-database: \"SQLite\"\n"
                            "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"" +
                            db.string() + "\"\n");
    testing::write_text(
        project / "job.txt",
        "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: 1000\n"
        "order_by: {id ASC}\nselect-fields: [id xml_path]\nwhere-condition: [[]]\n");
    // Empty templates and rules are enough here, since no test queues an XML file that exists.
    testing::write_text(project / "templates" / "data-templates.lvb", "");
    for (const char* rules :
         {"tags-matching-rules.lvb", "tags-casting-rules.lvb", "complex-extract-rules.lvb",
          "db-constraints-rules.lvb", "grow-rules.lvb", "injection-rules.lvb"}) {
      testing::write_text(project / "rules" / rules, "");
    }
  }
  // The statement sits inside double quotes in a shell command, so it may hold single-quoted SQL
  // strings but no double quotes, dollar signs or backticks. A failed ASSERT_EQ leaves only this
  // helper; the calling test carries on.
  void sqlite(const std::string& sql) const {
    const std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  testing::ProgramResult start() const {
    testing::RunOptions options;
    // The project was written below this folder, so HOME has to point here for -proj=q to find it.
    options.env["HOME"] = home.path().string();
    options.working_directory = home.path();
    return testing::run_program(std::filesystem::path(LORVANE_BINARY_DIR) / "lorvane",
                                {"-proj=q", "-noui", "-start"}, options);
  }
  // Compares whole lines, so a message with extra text before or after it does not count.
  static bool has_line(const testing::ProgramResult& r, const std::string& line) {
    for (const auto& l : r.lines())
      if (l == line) return true;
    return false;
  }
  TempDir home;
  std::filesystem::path project, db;
};

TEST(JobsQueueEndToEnd, AnEmptyQueueEndsWithSuccess) {
  QueueProject p;
  auto result = p.start();
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_TRUE(QueueProject::has_line(result, "[SUCCESS] Source Database connected: SQLite"));
  // The line is tagged as an error even though the run succeeds, which is why the exit status is
  // checked as well.
  EXPECT_TRUE(QueueProject::has_line(result, "[ERROR] No files for processing"));
  EXPECT_EQ(result.errors, "");  // no terminal: no progress line
}

TEST(JobsQueueEndToEnd, ANullIdStopsTheRunWithFailure) {
  QueueProject p;
  // Columns left out of the insert become NULL, so the row has no parsing_status and counts as
  // waiting.
  p.sqlite("INSERT INTO xml_files (id, xml_path) VALUES (NULL, 'a.xml');");
  auto result = p.start();
  EXPECT_NE(result.exit_status, 0) << result.output;
  EXPECT_TRUE(QueueProject::has_line(result, "[ERROR] id field is NULL"));
  EXPECT_TRUE(QueueProject::has_line(result, "[Warning] Parsing was stopped!"));
}

TEST(JobsQueueEndToEnd, AMissingFileStopsTheRunAndTheRowWaits) {
  QueueProject p;
  p.sqlite("INSERT INTO xml_files (id, xml_path) VALUES (1, 'missing.xml');");
  auto result = p.start();
  EXPECT_NE(result.exit_status, 0) << result.output;
  testing::TempDir scratch;
  // std::system returns only a status, so the count goes through a file. The one queued row must
  // still have a NULL status, giving "1" and a newline.
  const std::string check =
      "sqlite3 '" + p.db.string() +
      "' \"SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL\" > '" +
      (scratch / "n").string() + "'";
  ASSERT_EQ(std::system(check.c_str()), 0);
  EXPECT_EQ(testing::read_text(scratch / "n"), "1\n");
}

TEST(JobsQueueEndToEnd, AnUnsafeSqlitePathIsRefusedWithoutConnecting) {
  QueueProject p;
  // Replaces the constructor's config.txt entirely; the job and the queue stay as they were.
  testing::write_text(p.project / "config.txt",
                      "connect-to-db-at-project-opening: true\nsource-database: \"SQLite\"\n"
                      "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"" +
                          p.db.string() + ";LoadExt=/tmp/x.so\"\n");
  // Uses the same full string as the setting, so that a missing file is not the reason for the
  // refusal.
  testing::write_text(p.db.string() + ";LoadExt=/tmp/x.so", "");
  auto result = p.start();
  EXPECT_NE(result.exit_status, 0) << result.output;
  EXPECT_TRUE(QueueProject::has_line(
      result,
      "[ERROR] The setting sqlite-db-path holds \";\", \"{\" or \"}\", which a connection "
      "string cannot carry"));
}

}  // namespace
}  // namespace lorvane
