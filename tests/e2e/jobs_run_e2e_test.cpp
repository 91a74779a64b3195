// `lorvane -proj=q -noui -start` over a real queue: a hand-made project (tests/fixtures/jobs/
// project) whose orders go to the tables "doc" (one row per document) and "lines" (one row per
// order line), a queue table xml_files, and generated XML files in a temporary HOME. Each run is
// checked by its console lines, its exit status and what the databases hold afterwards: a row
// marked success has all of its document's rows exactly once, a row left waiting has none.
//
// The PostgreSQL cases get a database of their own and skip when LORVANE_PG_PORT is unset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::ProgramResult;
using testing::read_text;
using testing::write_text;

const fs::path kFixture = fs::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "jobs" / "project";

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

enum class Engine { SQLite, PostgreSQL };

const char* engine_name(Engine e) {
  return e == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// A test database reached through its command-line client. `run` returns the result rows, one
// per line, columns separated by "|"; a refused statement fails the test.
class Database {
 public:
  virtual ~Database() = default;
  virtual Engine engine() const = 0;
  virtual std::string run(const std::string& sql) const = 0;
  // The config.txt lines that reach this database.
  virtual std::string config_lines() const = 0;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(fs::path file) : file_(std::move(file)) {}
  Engine engine() const override { return Engine::SQLite; }
  std::string run(const std::string& sql) const override {
    testing::RunOptions options;
    options.input = sql;
    auto r = testing::run_program(tool("sqlite3"), {"-batch", "-bail", file_.string()}, options);
    EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
    return r.output;
  }
  std::string config_lines() const override {
    return "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"" + file_.string() + "\"\n";
  }

 private:
  fs::path file_;
};

class PostgresDatabase : public Database {
 public:
  PostgresDatabase() {
    static std::atomic<int> serial{0};
    name_ = "lorvane_jobs_e2e_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    admin("DROP DATABASE IF EXISTS " + name_ + ";");
    admin("CREATE DATABASE " + name_ + ";");
  }
  ~PostgresDatabase() override { admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE);"); }
  static bool available() { return std::getenv("LORVANE_PG_PORT") != nullptr; }
  Engine engine() const override { return Engine::PostgreSQL; }
  std::string run(const std::string& sql) const override { return psql(name_, sql); }
  std::string config_lines() const override {
    return "db-driver: \"PostgreSQL Unicode\"\ndb-server: \"127.0.0.1\"\ndb-port: \"" +
           env_or("LORVANE_PG_PORT", "") + "\"\ndb-name: \"" + name_ + "\"\ndb-user: \"" +
           env_or("LORVANE_PG_USER", "postgres") + "\"\ndb-pass: \"unused\"\n";
  }

 private:
  static std::string psql(const std::string& database, const std::string& sql) {
    testing::RunOptions options;
    options.input = sql;
    auto r = testing::run_program(tool("psql"),
                                  {"-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h",
                                   "127.0.0.1", "-p", env_or("LORVANE_PG_PORT", "5432"), "-U",
                                   env_or("LORVANE_PG_USER", "postgres"), "-d", database},
                                  options);
    EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
    return r.output;
  }
  void admin(const std::string& sql) const { psql(env_or("LORVANE_PG_DB", "lorvane_test"), sql); }
  std::string name_;
};

// One order document: its number, its customer, an optional channel tag and its line SKUs.
struct Order {
  std::string number;
  std::vector<std::string> skus{"a"};
  std::string channel;  // empty: the document has no channel tag
  std::string extra;    // more XML inside <order>, e.g. a tag no rule knows
};

Order order(std::string number, std::vector<std::string> skus = {"a"}, std::string channel = "",
            std::string extra = "") {
  return Order{std::move(number), std::move(skus), std::move(channel), std::move(extra)};
}

std::string order_xml(const Order& o) {
  std::string xml =
      "<order><number>" + o.number + "</number><customer>C-" + o.number + "</customer>" + o.extra;
  if (!o.channel.empty()) xml += "<channel>" + o.channel + "</channel>";
  xml += "<lines>";
  for (std::size_t i = 0; i < o.skus.size(); ++i)
    xml += "<line><sku>" + o.skus[i] + "</sku><qty>" + std::to_string(i + 1) + "</qty></line>";
  return xml + "</lines></order>\n";
}

// The queue table; `columns` lets a test leave one out.
std::string queue_table_sql(const std::string& columns = "") {
  return "CREATE TABLE xml_files (" +
         (columns.empty() ? std::string("id INTEGER, xml_path TEXT, channel TEXT, processed_date "
                                        "TEXT, parsing_status TEXT, forced_processing BOOLEAN, "
                                        "filling_percent_stat INTEGER")
                          : columns) +
         ");";
}

// The project q in a temporary HOME, its queue in `source` and its tables in `target` (the
// same object when both roles are one SQLite file).
class QueueRun {
 public:
  QueueRun(Engine source_engine, Engine target_engine) {
    project_ = home_.path() / "Lorvane" / "projects" / "q";
    xml_ = home_.path() / "xml";
    fs::create_directories(xml_);
    fs::create_directories(project_.parent_path());
    fs::copy(kFixture, project_, fs::copy_options::recursive);
    fs::remove(project_ / "target-tables.sql");
    // One SQLite and one PostgreSQL setting serve both roles: same kinds, same database.
    std::shared_ptr<Database> sqlite, postgres;
    auto make = [&](Engine e) -> std::shared_ptr<Database> {
      if (e == Engine::PostgreSQL) {
        if (!postgres) postgres = std::make_shared<PostgresDatabase>();
        return postgres;
      }
      if (!sqlite) sqlite = std::make_shared<SqliteDatabase>(home_.path() / "q.db");
      return sqlite;
    };
    source = make(source_engine);
    target = make(target_engine);
    if (source_engine == Engine::SQLite) source->run("PRAGMA journal_mode=WAL;");
    if (target_engine == Engine::SQLite) target->run("PRAGMA journal_mode=WAL;");
    target->run(read_text(kFixture / "target-tables.sql"));
    write_job();
    write_config();
  }

  void write_config(const std::string& extra = "") const {
    std::string text = "root-xml-folder: \"" + xml_.string() +
                       "\"\nconnect-to-db-at-project-opening: true\nsource-database: \"" +
                       engine_name(source->engine()) + "\"\ntarget-database: \"" +
                       engine_name(target->engine()) + "\"\n" + source->config_lines();
    if (target != source) text += target->config_lines();
    write_text(project_ / "config.txt", text + extra);
  }
  void write_job(const std::string& select_fields = "id xml_path",
                 const std::string& sub_configuration = "", int limit = 1000,
                 const std::string& order_by = "id ASC") const {
    write_text(project_ / "job.txt",
               "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: " + std::to_string(limit) +
                   "\norder_by: {" + order_by + "}\nselect-fields: [" + select_fields +
                   "]\nwhere-condition: [[" + sub_configuration + "]]\n");
  }

  void create_queue(const std::string& columns = "") const {
    source->run(queue_table_sql(columns));
  }
  void write_order(const std::string& file, const Order& o) const {
    write_text(xml_ / file, order_xml(o));
  }
  void write_text_file(const std::string& file, const std::string& text) const {
    write_text(xml_ / file, text);
  }
  // Orders 1..n as files o<id>.xml (order N<id> with the given lines), queued in one statement.
  void queue_orders(int n, const std::vector<std::string>& skus = {"a"}) const {
    std::string sql = "INSERT INTO xml_files (id, xml_path) VALUES ";
    for (int id = 1; id <= n; ++id) {
      write_order("o" + std::to_string(id) + ".xml", order("N" + std::to_string(id), skus));
      sql += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'o" + std::to_string(id) + ".xml')";
    }
    source->run(sql + ";");
  }

  ProgramResult start(std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"-proj=q", "-noui", "-start"};
    args.insert(args.end(), more.begin(), more.end());
    testing::RunOptions options;
    options.env["HOME"] = home_.path().string();
    options.working_directory = home_.path();
    return testing::run_program(fs::path(LORVANE_BINARY_DIR) / "lorvane", args, options);
  }

  // "id|status" for every queue row, in id order.
  std::string statuses() const {
    return source->run(
        "SELECT id, COALESCE(parsing_status, 'waiting') FROM xml_files ORDER BY id;");
  }
  // "number|lines" for every document in the target, in number order.
  std::string documents() const {
    return target->run(
        "SELECT d.number, (SELECT COUNT(*) FROM lines l WHERE l.number = d.number) FROM doc d "
        "ORDER BY d.number;");
  }
  // The queue and the target agree: the documents in the target are exactly those of the rows
  // marked success (order N<id> from row id), each once and with all `lines` of its lines.
  void expect_queue_agrees_with_target(int lines) const {
    std::string expected;
    for (const auto& line : lines_of(source->run(
             "SELECT id FROM xml_files WHERE parsing_status = 'success' ORDER BY id;"))) {
      expected += "N" + line + "|" + std::to_string(lines) + "\n";
    }
    std::string held;
    auto rows = lines_of(documents());
    std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
    });
    for (const auto& row : rows) held += row + "\n";
    EXPECT_EQ(held, expected);
    EXPECT_EQ(
        target->run("SELECT COUNT(*) FROM lines WHERE number NOT IN (SELECT number FROM doc);"),
        "0\n");
  }

  fs::path xml_folder() const { return xml_; }
  fs::path db_folder() const { return home_.path(); }
  void write_config_text(const std::string& text) const {
    write_text(project_ / "config.txt", text);
  }
  // The fixture's template with the root key "tag", which every parse removes from `data`.
  void add_root_tag_to_template() const {
    const fs::path file = project_ / "templates" / "data-templates.lvb";
    std::string text = read_text(file);
    const std::string root = "    doc: [\n";
    text.replace(text.find(root), root.size(), root + "        tag: \"order\"\n");
    write_text(file, text);
  }
  std::shared_ptr<Database> source, target;

 private:
  testing::TempDir home_;
  fs::path project_, xml_;
};

bool has_line(const ProgramResult& r, const std::string& line) {
  const auto lines = r.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool has_line_starting(const ProgramResult& r, const std::string& prefix) {
  const auto lines = r.lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
int lines_equal(const ProgramResult& r, const std::string& line) {
  const auto lines = r.lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(JobsRunSqlite, SeveralBatchesMarkEveryRowAndWriteEachDocumentOnce) {
  QueueRun q(Engine::SQLite, Engine::SQLite);
  q.write_job("id xml_path", "", 1000);
  q.create_queue();
  q.queue_orders(2500);
  auto r = q.start();
  EXPECT_EQ(r.exit_status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000
                                                                        : 0);
  EXPECT_EQ(lines_equal(r, "count-files-in-response: 1000"), 2);
  EXPECT_EQ(lines_equal(r, "count-files-in-response: 500"), 1);
  EXPECT_EQ(r.lines().back(), "[ERROR] No files for processing");
  EXPECT_EQ(q.source->run("SELECT parsing_status, COUNT(*) FROM xml_files WHERE processed_date "
                          "GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]' "
                          "GROUP BY parsing_status;"),
            "success|2500\n");
  // Every document once, with its one line, and nothing else.
  EXPECT_EQ(q.target->run("SELECT COUNT(*), COUNT(DISTINCT number) FROM doc;"), "2500|2500\n");
  EXPECT_EQ(q.target->run("SELECT COUNT(*) FROM xml_files x LEFT JOIN doc d ON d.number = 'N' || "
                          "x.id LEFT JOIN lines l ON l.number = d.number WHERE l.number IS NULL;"),
            "0\n");
  EXPECT_EQ(q.target->run("SELECT COUNT(*) FROM lines;"), "2500\n");
}

struct EnginePair {
  Engine source, target;
};
std::string pair_name(const ::testing::TestParamInfo<EnginePair>& info) {
  return std::string(engine_name(info.param.source)) + "To" + engine_name(info.param.target);
}

class JobsRunOnDatabases : public ::testing::TestWithParam<EnginePair> {
 protected:
  QueueRun make_run() const { return QueueRun(GetParam().source, GetParam().target); }
  void SetUp() override {
    if ((GetParam().source == Engine::PostgreSQL || GetParam().target == Engine::PostgreSQL) &&
        !PostgresDatabase::available()) {
      GTEST_SKIP() << "PostgreSQL not running (LORVANE_PG_PORT unset)";
    }
  }
};

TEST_P(JobsRunOnDatabases, ExtraColumnsFillOnlyTheUnfilledRootKeys) {
  QueueRun q = make_run();
  q.write_job("id xml_path channel region");
  q.create_queue(
      "id INTEGER, xml_path TEXT, channel TEXT, region TEXT, processed_date TEXT, "
      "parsing_status TEXT, forced_processing BOOLEAN, filling_percent_stat INTEGER");
  q.write_order("a.xml", order("A"));
  q.write_order("b.xml", order("B", {"x"}, "shop"));  // its own channel tag wins
  q.source->run(
      "INSERT INTO xml_files (id, xml_path, channel, region) VALUES "
      "(1, 'a.xml', 'web', 'north'), (2, 'b.xml', 'web', 'south');");
  auto r = q.start();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // region is no template key: it is not copied anywhere.
  EXPECT_EQ(q.target->run("SELECT number, customer, channel FROM doc ORDER BY number;"),
            "A|C-A|web\nB|C-B|shop\n");
}

TEST_P(JobsRunOnDatabases, ForcedProcessingRunsTheFlaggedRowsAndClearsTheFlag) {
  QueueRun q = make_run();
  q.write_job("id xml_path", "forced_processing: true");
  q.create_queue();
  q.queue_orders(4);
  q.source->run(
      "UPDATE xml_files SET forced_processing = (id <> 2) WHERE id <> 4;");  // 4 stays NULL
  auto r = q.start();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has_line(r, "count-files-in-response: 2")) << r.output;
  EXPECT_EQ(q.source->run("SELECT id, COALESCE(parsing_status, 'waiting'), CASE WHEN "
                          "forced_processing IS NULL THEN 'NULL' WHEN forced_processing THEN "
                          "'true' ELSE 'false' END FROM xml_files ORDER BY id;"),
            "1|success|NULL\n2|waiting|false\n3|success|NULL\n4|waiting|NULL\n");
  EXPECT_EQ(q.documents(), "N1|1\nN3|1\n");
}

TEST_P(JobsRunOnDatabases, FillingPercentageIsStoredAsPrinted) {
  QueueRun q = make_run();
  q.write_config("xml-filling-stat: true\n");
  q.create_queue();
  q.write_order("full.xml", order("F", {"a"}, "shop"));
  q.write_text_file("bare.xml", "<order><number>B</number></order>\n");
  q.source->run("INSERT INTO xml_files (id, xml_path) VALUES (1, 'full.xml'), (2, 'bare.xml');");
  auto r = q.start();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::vector<std::string> printed;
  for (const auto& line : r.lines())
    if (line.rfind("filling_percent_stat: ", 0) == 0) printed.push_back(line.substr(22));
  ASSERT_EQ(printed.size(), 2u) << r.output;
  EXPECT_EQ(q.source->run("SELECT filling_percent_stat FROM xml_files ORDER BY id;"),
            printed[0] + "\n" + printed[1] + "\n");
  EXPECT_EQ(printed[0], "100");
  EXPECT_LT(std::stoi(printed[1]), std::stoi(printed[0]));
}

// A document with one value is delivered also when the template names its root tag: the parse
// removes "tag" from every document, so it does not count as a filled slot of an empty one.
TEST(JobsRunSqlite, OneValueIsADocumentAlsoWithARootTagInTheTemplate) {
  QueueRun q(Engine::SQLite, Engine::SQLite);
  q.add_root_tag_to_template();
  q.create_queue();
  q.write_text_file("bare.xml", "<order><number>B</number></order>\n");
  q.source->run("INSERT INTO xml_files (id, xml_path) VALUES (1, 'bare.xml');");
  auto r = q.start();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(q.source->run("SELECT parsing_status FROM xml_files;"), "success\n") << r.output;
}

// A database that cannot be reached stops the run before anything is marked.
TEST(JobsRunSqlite, AnUnreachableDatabaseEndsTheRunWithFailure) {
  struct Case {
    const char* name;
    std::string config;
    std::string line;
  };
  const std::string refused_postgres =
      "db-driver: \"PostgreSQL Unicode\"\ndb-server: \"127.0.0.1\"\ndb-port: \"1\"\n"
      "db-name: \"none_here\"\ndb-user: \"postgres\"\ndb-pass: \"unused\"\n";
  const Case cases[] = {
      {"missing SQLite file",
       "source-database: \"SQLite\"\nsqlite-driver-name: \"SQLite3\"\nsqlite-db-path: "
       "\"DIR/none.db\"\n",
       "[ERROR] Source SQLite path do not exists: DIR/none.db"},
      {"refused source", "source-database: \"PostgreSQL\"\n" + refused_postgres,
       "[ERROR] Source Database connection: PostgreSQL"},
      {"refused target",
       "source-database: \"SQLite\"\ntarget-database: \"PostgreSQL\"\n"
       "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"DIR/q.db\"\n" +
           refused_postgres,
       "[ERROR] Target Database connection: PostgreSQL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueRun q(Engine::SQLite, Engine::SQLite);
    q.create_queue();
    q.queue_orders(2);
    const std::string dir = q.db_folder().string();
    auto with_dir = [&](std::string text) {
      for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR"))
        text.replace(at, 3, dir);
      return text;
    };
    q.write_config_text("connect-to-db-at-project-opening: true\nroot-xml-folder: \"" +
                        q.xml_folder().string() + "\"\n" + with_dir(c.config));
    auto r = q.start();
    EXPECT_NE(r.exit_status, 0) << r.output;
    EXPECT_TRUE(has_line(r, with_dir(c.line))) << r.output;
    EXPECT_EQ(q.statuses(), "1|waiting\n2|waiting\n");
    EXPECT_FALSE(fs::exists(q.db_folder() / "none.db"));
  }
}

// Conditions that stop the run before a row: the rows before it are done, it and the rows after
// it wait, and the exit status says the run stopped (with -su unknown chains stop nothing).
TEST(JobsRunSqlite, StopsBeforeARowThatCannotBeProcessed) {
  struct Case {
    const char* name;
    std::function<void(QueueRun&)> fault;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::string statuses;
  };
  const auto unknown_tag_in_first = [](QueueRun& q) {
    q.write_order("o1.xml", order("N1", {"a"}, "", "<note>call first</note>"));
  };
  const Case cases[] = {
      {"NULL id",
       [](QueueRun& q) { q.source->run("UPDATE xml_files SET id = NULL WHERE id = 2;"); },
       {},
       {"[ERROR] id field is NULL", "[Warning] Parsing was stopped!"},
       "|waiting\n1|success\n3|waiting\n"},
      {"missing file",
       [](QueueRun& q) { fs::remove(q.xml_folder() / "o2.xml"); },
       {},
       {"[ERROR] File do not exists: " + std::string("XML/o2.xml"),
        "[ERROR] Parsing From DB was stoppend because an error: File-Not-Found"},
       "1|success\n2|waiting\n3|waiting\n"},
      {"empty file",
       [](QueueRun& q) { q.write_text_file("o2.xml", ""); },
       {},
       {"[ERROR] data is empty or document not parsed",
        "[ERROR] Parsing From DB was stoppend because an error: Error-Data-Is-Empty"},
       "1|success\n2|waiting\n3|waiting\n"},
      {"not XML",
       [](QueueRun& q) { q.write_text_file("o2.xml", "%PDF-1.4 \x01\x02 binary"); },
       {},
       {"[ERROR] Parsing From DB was stoppend because an error: Error-Data-Is-Empty"},
       "1|success\n2|waiting\n3|waiting\n"},
      {"unknown chains",
       unknown_tag_in_first,
       {},
       {"[ERROR] Can't parse file from DB. There is some unknown-tag-list", "[\"order\" \"note\"]"},
       "1|success\n2|waiting\n3|waiting\n"},
      {"unknown chains skipped",
       unknown_tag_in_first,
       {"-su"},
       {"[WARNING] Skip unknown tags", "[ERROR] No files for processing"},
       "1|success\n2|success\n3|success\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueRun q(Engine::SQLite, Engine::SQLite);
    q.write_job("id xml_path", "", 1000, "xml_path ASC");  // the NULL id comes second
    q.create_queue();
    q.queue_orders(3);
    c.fault(q);
    auto r = q.start(c.args);
    const bool skipped = !c.args.empty();
    if (skipped) {
      EXPECT_EQ(r.exit_status, 0) << r.output;
    } else {
      EXPECT_NE(r.exit_status, 0) << r.output;
    }
    for (std::string line : c.lines) {
      const auto at = line.find("XML/");
      if (at != std::string::npos) line.replace(at, 4, q.xml_folder().string() + "/");
      EXPECT_TRUE(has_line(r, line)) << line << "\n" << r.output;
    }
    EXPECT_EQ(q.statuses(), c.statuses);
    q.expect_queue_agrees_with_target(1);
  }
}

// SQL that makes a database refuse a statement on `table` (BEFORE `event`, for the rows matching
// `when`), and SQL that takes that refusal away again.
std::string refusal_sql(Engine e, const std::string& table, const std::string& event,
                        const std::string& when) {
  if (e == Engine::SQLite) {
    return "CREATE TRIGGER refuse_" + table + " BEFORE " + event + " ON " + table + " WHEN " +
           when + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
  }
  return "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
         "'refused by the test'; END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse_" +
         table + " BEFORE " + event + " ON " + table + " FOR EACH ROW WHEN (" + when +
         ") EXECUTE FUNCTION refuse();";
}
std::string drop_refusal_sql(Engine e, const std::string& table) {
  return "DROP TRIGGER refuse_" + table + (e == Engine::SQLite ? "" : " ON " + table) + ";";
}

// A run stopped by a failure in the middle (or at the first row), the cause fixed, and a second
// run: after the first run nothing of the failed document is in the target and its row waits;
// after the second every row is done and every document is there once.
TEST_P(JobsRunOnDatabases, AStoppedRunIsResumedWithNothingLostOrDoneTwice) {
  struct Case {
    const char* name;
    std::function<void(QueueRun&)> fault, fix;
    int failing_id;
    std::string line;                  // a line of the first run
    std::string postgres_target_line;  // a line that begins so when the target is PostgreSQL
  };
  const Case cases[] = {
      {"missing file", [](QueueRun& q) { fs::remove(q.xml_folder() / "o3.xml"); },
       [](QueueRun& q) {
         q.write_order("o3.xml", order("N3", {"a", "b"}));
       },
       3, "[ERROR] Parsing From DB was stoppend because an error: File-Not-Found", ""},
      {"refused line of the third document",
       [](QueueRun& q) {
         q.write_order("o3.xml", order("N3", {"a", "bad"}));
         q.target->run(refusal_sql(q.target->engine(), "lines", "INSERT", "NEW.sku = 'bad'"));
       },
       [](QueueRun& q) {
         q.target->run(drop_refusal_sql(q.target->engine(), "lines"));
         q.write_order("o3.xml", order("N3", {"a", "b"}));
       },
       3, "[INFO] Database Constraints. Table: lines Constraints: none", ""},
      {"target table without a column",
       [](QueueRun& q) {
         q.target->run("DROP TABLE lines; CREATE TABLE lines (number TEXT, sku TEXT);");
       },
       [](QueueRun& q) { q.target->run("ALTER TABLE lines ADD COLUMN qty TEXT;"); }, 1,
       "[INFO] Database Constraints. Table: lines Constraints: none", ""},
      {"duplicate number refused by a unique key",
       [](QueueRun& q) {
         q.write_order("o3.xml", order("N1", {"a", "b"}));
         q.target->run(q.target->engine() == Engine::SQLite
                           ? "CREATE UNIQUE INDEX one_number ON doc (number);"
                           // checked only at the commit
                           : "ALTER TABLE doc ADD CONSTRAINT one_number UNIQUE (number) "
                             "DEFERRABLE INITIALLY DEFERRED;");
       },
       [](QueueRun& q) {
         q.write_order("o3.xml", order("N3", {"a", "b"}));
       },
       3, "", "[ERROR] The document could not be committed:"},
      {"refused status update of the third row",
       [](QueueRun& q) {
         q.source->run(refusal_sql(q.source->engine(), "xml_files", "UPDATE", "NEW.id = 3"));
       },
       [](QueueRun& q) { q.source->run(drop_refusal_sql(q.source->engine(), "xml_files")); }, 3,
       "[ERROR] Please check source XML table structure", ""},
      {"queue table without processed_date",
       [](QueueRun& q) {
         q.source->run("DROP TABLE xml_files;");
         q.create_queue(
             "id INTEGER, xml_path TEXT, parsing_status TEXT, forced_processing BOOLEAN, "
             "filling_percent_stat INTEGER");
         q.queue_orders(5, {"a", "b"});
       },
       [](QueueRun& q) { q.source->run("ALTER TABLE xml_files ADD COLUMN processed_date TEXT;"); },
       1, "[ERROR] Please check source XML table structure", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueRun q = make_run();
    q.create_queue();
    q.queue_orders(5, {"a", "b"});
    c.fault(q);

    auto first = q.start();
    EXPECT_NE(first.exit_status, 0) << first.output;
    if (!c.line.empty()) {
      EXPECT_TRUE(has_line(first, c.line)) << first.output;
    }
    if (!c.postgres_target_line.empty() && q.target->engine() == Engine::PostgreSQL) {
      EXPECT_TRUE(has_line_starting(first, c.postgres_target_line)) << first.output;
    }
    std::string expected;
    for (int id = 1; id <= 5; ++id)
      expected += std::to_string(id) + (id < c.failing_id ? "|success\n" : "|waiting\n");
    EXPECT_EQ(q.statuses(), expected) << first.output;
    q.expect_queue_agrees_with_target(2);

    c.fix(q);
    auto second = q.start();
    EXPECT_EQ(second.exit_status, 0) << second.output;
    EXPECT_TRUE(has_line(second, "count-files-in-response: " + std::to_string(6 - c.failing_id)))
        << second.output;
    EXPECT_EQ(q.statuses(), "1|success\n2|success\n3|success\n4|success\n5|success\n");
    q.expect_queue_agrees_with_target(2);
    EXPECT_EQ(q.target->run("SELECT COUNT(*) FROM doc;"), "5\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, JobsRunOnDatabases,
                         ::testing::Values(EnginePair{Engine::SQLite, Engine::SQLite},
                                           EnginePair{Engine::SQLite, Engine::PostgreSQL},
                                           EnginePair{Engine::PostgreSQL, Engine::SQLite},
                                           EnginePair{Engine::PostgreSQL, Engine::PostgreSQL}),
                         pair_name);

}  // namespace
}  // namespace lorvane
