// A document whose text breaks out of its SQL literal unless NUL characters and bytes that are
// not UTF-8 are mended: the NUL in "customer" makes sqlite3 and psql drop the rest of its line,
// closing quote included, so the literal of the next statement ran as SQL and dropped the
// canary table; the byte 0xFF in "note" made psql refuse the file and lose the rows. The
// document goes once through a one-shot conversion whose .sql file both clients run, and once
// through a queue run into SQLite and into PostgreSQL (bound values, which the NUL cut short).
//
// The PostgreSQL cases get a database of their own and skip when LORVANE_PG_PORT is unset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::write_text;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kDocument =
    "<notice><number>1</number><customer>a" + std::string(1, '\0') + "b</customer>" +
    "<note>x\xFFy</note><lines><line><sku>); DROP TABLE canary; --</sku></line></lines>"
    "</notice>\n";
const std::string kTables =
    "CREATE TABLE canary (x TEXT);\nCREATE TABLE notice (number TEXT, customer TEXT, note "
    "TEXT);\nCREATE TABLE lines (sku TEXT);\n";
// What the tables hold after exactly the document's two INSERTs.
const std::string kExpectedRows = "1|a" + kFffd + "b|x" + kFffd + "y\n); DROP TABLE canary; --\n";
const std::string kWarning =
    "[WARNING] NUL or invalid UTF-8 replaced by U+FFFD in keys: customer, note";

fs::path tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return fs::path("/usr/bin") / name;
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

bool postgres_available() {
  return std::getenv("LORVANE_PG_PORT") != nullptr;
}

enum class Engine { SQLite, PostgreSQL };

// A database reached through its command-line client; scripts stop at their first error.
class Database {
 public:
  Database(Engine engine, fs::path sqlite_file) : engine_(engine), file_(std::move(sqlite_file)) {
    if (engine_ == Engine::PostgreSQL) {
      static std::atomic<int> serial{0};
      name_ = "lorvane_text_e2e_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
      admin("DROP DATABASE IF EXISTS " + name_ + ";");
      admin("CREATE DATABASE " + name_ + ";");
    }
  }
  ~Database() {
    if (engine_ == Engine::PostgreSQL) admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE);");
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  ProgramResult run(const std::string& script) const {
    testing::RunOptions options;
    options.input = script;
    if (engine_ == Engine::SQLite)
      return testing::run_program(tool("sqlite3"), {"-batch", "-bail", file_.string()}, options);
    return psql(name_, options);
  }
  // The rows of a query, "|" between columns; a refused query fails the test.
  std::string rows(const std::string& sql) const {
    const ProgramResult r = run(sql);
    EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
    return r.output;
  }
  std::string config_lines() const {
    if (engine_ == Engine::SQLite)
      return "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"" + file_.string() + "\"\n";
    return "db-driver: \"PostgreSQL Unicode\"\ndb-server: \"127.0.0.1\"\ndb-port: \"" +
           env_or("LORVANE_PG_PORT", "") + "\"\ndb-name: \"" + name_ + "\"\ndb-user: \"" +
           env_or("LORVANE_PG_USER", "postgres") + "\"\ndb-pass: \"unused\"\n";
  }
  const char* kind() const { return engine_ == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

 private:
  static ProgramResult psql(const std::string& database, const testing::RunOptions& options) {
    return testing::run_program(tool("psql"),
                                {"-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h",
                                 "127.0.0.1", "-p", env_or("LORVANE_PG_PORT", "5432"), "-U",
                                 env_or("LORVANE_PG_USER", "postgres"), "-d", database},
                                options);
  }
  void admin(const std::string& sql) const {
    testing::RunOptions options;
    options.input = sql;
    const ProgramResult r = psql(env_or("LORVANE_PG_DB", "lorvane_test"), options);
    EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
  }

  Engine engine_;
  fs::path file_;
  std::string name_;
};

// The project "t" in a temporary HOME: the section orders, whose subsection notice fills the
// table notice and, through its grown lines, the table lines.
class NoticeProject {
 public:
  NoticeProject() {
    project_ = home_.path() / "Lorvane" / "projects" / "t";
    write_text(project_ / "job.txt",
               "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: 1000\norder_by: {id ASC}\n"
               "select-fields: [id xml_path]\nwhere-condition: [[]]\n");
    write_text(project_ / "config.txt", "");
    write_text(project_ / "templates" / "data-templates.lvb",
               "orders: #(\n    notice: [number: none customer: none note: none lines: [line: "
               "[sku: none]]]\n)\n");
    write_text(project_ / "rules" / "tags-matching-rules.lvb",
               "orders: #(\n    number: [\"notice number\"]\n    customer: [\"notice customer\"]\n"
               "    note: [\"notice note\"]\n    sku: [\"notice lines line sku\"]\n)\n");
    write_text(project_ / "rules" / "grow-rules.lvb", "orders: [\n    line: [\"line\"]\n]\n");
    for (const char* rules : {"tags-casting-rules.lvb", "complex-extract-rules.lvb",
                              "db-constraints-rules.lvb", "injection-rules.lvb"})
      write_text(project_ / "rules" / rules, "orders: []\n");
    write_text(project_ / "ignores" / "orders.txt", "");
    write_text(xml() / "notice.xml", kDocument);
  }

  fs::path home() const { return home_.path(); }
  fs::path xml() const { return home_.path() / "xml"; }
  void write_config(const std::string& text) const { write_text(project_ / "config.txt", text); }

  ProgramResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-proj=t", "-noui"});
    testing::RunOptions options;
    options.env["HOME"] = home_.path().string();
    options.working_directory = home_.path();
    return testing::run_program(fs::path(LORVANE_BINARY_DIR) / "lorvane", args, options);
  }

 private:
  testing::TempDir home_;
  fs::path project_;
};

bool has_line(const ProgramResult& r, const std::string& line) {
  for (const auto& l : r.lines())
    if (l == line) return true;
  return false;
}

class OutgoingText : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::PostgreSQL && !postgres_available())
      GTEST_SKIP() << "PostgreSQL not running (LORVANE_PG_PORT unset)";
  }
};

TEST_P(OutgoingText, TheSqlFileRunsExactlyItsOwnStatements) {
  NoticeProject p;
  const ProgramResult converted =
      p.run({"-file=" + (p.xml() / "notice.xml").string(), "-format=sql"});
  ASSERT_EQ(converted.exit_status, 0) << converted.output;
  EXPECT_TRUE(has_line(converted, kWarning)) << converted.output;
  const std::string sql = testing::read_text(p.xml() / "notice.sql");
  EXPECT_EQ(sql.find('\0'), std::string::npos);

  Database db(GetParam(), p.home() / "t.db");
  ASSERT_EQ(db.run(kTables).exit_status, 0);
  const ProgramResult ran = db.run(sql);
  EXPECT_EQ(ran.exit_status, 0) << ran.output << ran.errors;
  EXPECT_EQ(db.rows("SELECT COUNT(*) FROM canary;"), "0\n");  // still there
  EXPECT_EQ(db.rows("SELECT number, customer, note FROM notice; SELECT sku FROM lines;"),
            kExpectedRows);
}

TEST_P(OutgoingText, DatabaseModeStoresTheWholeValueMended) {
  NoticeProject p;
  Database queue(Engine::SQLite, p.home() / "q.db");
  ASSERT_EQ(queue
                .run("CREATE TABLE xml_files (id INTEGER, xml_path TEXT, processed_date TEXT, "
                     "parsing_status TEXT, forced_processing TEXT, filling_percent_stat "
                     "INTEGER);\nINSERT INTO xml_files (id, xml_path) VALUES (1, 'notice.xml');\n")
                .exit_status,
            0);
  Database target(GetParam(), p.home() / "q.db");  // SQLite: the queue's own file
  ASSERT_EQ(target.run(kTables).exit_status, 0);
  std::string config = "root-xml-folder: \"" + p.xml().string() +
                       "\"\nconnect-to-db-at-project-opening: true\nsource-database: "
                       "\"SQLite\"\ntarget-database: \"" +
                       target.kind() + "\"\n" + queue.config_lines();
  if (GetParam() == Engine::PostgreSQL) config += target.config_lines();
  p.write_config(config);

  const ProgramResult r = p.run({"-start"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has_line(r, kWarning)) << r.output;
  EXPECT_EQ(queue.rows("SELECT parsing_status FROM xml_files;"), "success\n");
  EXPECT_EQ(target.rows("SELECT number, customer, note FROM notice; SELECT sku FROM lines;"),
            kExpectedRows);
  EXPECT_EQ(target.rows("SELECT COUNT(*) FROM canary;"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Clients, OutgoingText,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& test_case) {
                           return std::string(test_case.param == Engine::SQLite ? "SQLite"
                                                                                : "PostgreSQL");
                         });

}  // namespace
}  // namespace lorvane
