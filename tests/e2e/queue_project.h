// A queue project for tests that run `lorvane -proj=q -noui -start` as separate processes and
// disturb them (kills, server restarts, a full disk, several workers): the project of
// tests/fixtures/jobs/project (documents to "doc", one row each, their lines to "lines"), a
// queue table xml_files, generated order files, all in a temporary HOME. Databases are reached
// through their command-line clients; PostgreSQL databases are created per test on a given
// server (the shared test server, or a private cluster of the test).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane::queue_test {

namespace fs = std::filesystem;

inline std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

inline fs::path tool(const std::string& name) {
  std::stringstream folders(env_or("PATH", "/usr/bin:/bin"));
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return fs::path("/usr/bin") / name;
}

enum class Engine { SQLite, PostgreSQL };
inline const char* engine_name(Engine e) {
  return e == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// A database reached through its client; `run` returns the rows, one per line, columns "|".
class Database {
 public:
  virtual ~Database() = default;
  virtual Engine engine() const = 0;
  // Fails the test when `must` and the statement is refused; returns the rows.
  virtual std::string run(const std::string& sql, bool must = true) const = 0;
  virtual std::string config_lines() const = 0;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(fs::path file) : file_(std::move(file)) {}
  Engine engine() const override { return Engine::SQLite; }
  std::string run(const std::string& sql, bool must = true) const override {
    testing::RunOptions options;
    options.input = ".timeout 20000\n" + sql;
    auto r = testing::run_program(tool("sqlite3"), {"-batch", "-bail", file_.string()}, options);
    if (must) {
      EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
    }
    return r.output;
  }
  std::string config_lines() const override {
    return "sqlite-driver-name: \"SQLite3\"\nsqlite-db-path: \"" + file_.string() + "\"\n";
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
};

// A PostgreSQL server on loopback: the shared test server by default.
struct PostgresServer {
  std::string port = env_or("LORVANE_PG_PORT", "");
  std::string user = env_or("LORVANE_PG_USER", "postgres");
  std::string admin_db = env_or("LORVANE_PG_DB", "lorvane_test");
  bool available() const { return !port.empty(); }
  testing::ProgramResult psql(const std::string& database, const std::string& sql) const {
    testing::RunOptions options;
    options.input = sql;
    return testing::run_program(tool("psql"),
                                {"-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h",
                                 "127.0.0.1", "-p", port, "-U", user, "-d", database},
                                options);
  }
};

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(PostgresServer server = {}) : server_(std::move(server)) {
    static std::atomic<int> serial{0};
    name_ = "lorvane_q_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    admin("DROP DATABASE IF EXISTS " + name_ + ";");
    admin("CREATE DATABASE " + name_ + ";");
  }
  ~PostgresDatabase() override {
    server_.psql(server_.admin_db, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE);");
  }
  Engine engine() const override { return Engine::PostgreSQL; }
  std::string run(const std::string& sql, bool must = true) const override {
    auto r = server_.psql(name_, sql);
    if (must) {
      EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
    }
    return r.output;
  }
  std::string config_lines() const override {
    return "db-driver: \"PostgreSQL Unicode\"\ndb-server: \"127.0.0.1\"\ndb-port: \"" +
           server_.port + "\"\ndb-name: \"" + name_ + "\"\ndb-user: \"" + server_.user +
           "\"\ndb-pass: \"unused\"\n";
  }

 private:
  void admin(const std::string& sql) const {
    auto r = server_.psql(server_.admin_db, sql);
    EXPECT_EQ(r.exit_status, 0) << sql << "\n" << r.errors;
  }
  PostgresServer server_;
  std::string name_;
};

// A run started in the background: its output goes to a file.
struct RunningProgram {
  pid_t pid = -1;
  fs::path output;
  // Waits for the end; the exit status, or -1 after a signal.
  int wait() {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void signal(int sig) const {
    if (pid > 0) ::kill(pid, sig);
  }
};

class QueueProject {
 public:
  // `sqlite_folder`: where the SQLite file lives (default: the temporary HOME).
  QueueProject(Engine source_engine, Engine target_engine, PostgresServer server = {},
               fs::path sqlite_folder = {}) {
    const fs::path fixture =
        fs::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "jobs" / "project";
    project_ = home_.path() / "Lorvane" / "projects" / "q";
    xml_ = home_.path() / "xml";
    fs::create_directories(xml_);
    fs::create_directories(project_.parent_path());
    fs::copy(fixture, project_, fs::copy_options::recursive);
    fs::remove(project_ / "target-tables.sql");
    std::shared_ptr<Database> sqlite, postgres;
    auto make = [&](Engine e) -> std::shared_ptr<Database> {
      if (e == Engine::PostgreSQL) {
        if (!postgres) postgres = std::make_shared<PostgresDatabase>(server);
        return postgres;
      }
      if (!sqlite) {
        sqlite = std::make_shared<SqliteDatabase>(
            (sqlite_folder.empty() ? home_.path() : sqlite_folder) / "q.db");
      }
      return sqlite;
    };
    source = make(source_engine);
    target = make(target_engine);
    for (const auto& db : {source, target})
      if (db->engine() == Engine::SQLite) db->run("PRAGMA journal_mode=WAL;");
    target->run(testing::read_text(fixture / "target-tables.sql"));
    source->run(
        "CREATE TABLE xml_files (id INTEGER, xml_path TEXT, channel TEXT, processed_date TEXT, "
        "parsing_status TEXT, forced_processing BOOLEAN, filling_percent_stat INTEGER);");
    write_job(1000);
    write_config();
  }

  bool same_database() const { return source == target; }

  void write_config(const std::string& extra = "") const {
    std::string text = "root-xml-folder: \"" + xml_.string() +
                       "\"\nconnect-to-db-at-project-opening: true\nsource-database: \"" +
                       engine_name(source->engine()) + "\"\ntarget-database: \"" +
                       engine_name(target->engine()) + "\"\n" + source->config_lines();
    if (target != source) text += target->config_lines();
    testing::write_text(project_ / "config.txt", text + extra);
  }
  void write_job(int limit) const {
    testing::write_text(
        project_ / "job.txt",
        "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: " + std::to_string(limit) +
            "\norder_by: {id ASC}\nselect-fields: [id xml_path]\n"
            "where-condition: [[]]\n");
  }

  // Orders N1..Nn, each with `lines` lines, as files o<id>.xml, queued in one statement.
  void queue_orders(int n, int lines = 2) const {
    std::string sql = "INSERT INTO xml_files (id, xml_path) VALUES ";
    for (int id = 1; id <= n; ++id) {
      std::string xml = "<order><number>N" + std::to_string(id) + "</number><customer>C" +
                        std::to_string(id) + "</customer><lines>";
      for (int l = 1; l <= lines; ++l)
        xml += "<line><sku>s" + std::to_string(l) + "</sku><qty>" + std::to_string(l) +
               "</qty></line>";
      testing::write_text(xml_ / ("o" + std::to_string(id) + ".xml"), xml + "</lines></order>\n");
      sql += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'o" + std::to_string(id) + ".xml')";
    }
    source->run(sql + ";");
  }

  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> a{"-proj=q", "-noui", "-start"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  testing::ProgramResult start(std::vector<std::string> more = {},
                               std::chrono::seconds limit = std::chrono::seconds(120)) const {
    testing::RunOptions options;
    options.env["HOME"] = home_.path().string();
    options.working_directory = home_.path();
    options.time_limit = limit;
    return testing::run_program(fs::path(LORVANE_BINARY_DIR) / "lorvane", args(std::move(more)),
                                options);
  }
  // Starts a run in the background, its output in a file of the HOME.
  RunningProgram spawn(std::vector<std::string> more = {}) {
    RunningProgram p;
    p.output = home_.path() / ("run-" + std::to_string(++spawned_) + ".txt");
    const std::string program = (fs::path(LORVANE_BINARY_DIR) / "lorvane").string();
    std::vector<std::string> argv_text{program};
    for (auto& a : args(std::move(more))) argv_text.push_back(a);
    const std::string home = home_.path().string();
    const std::string out = p.output.string();
    std::cout.flush();  // the child must not write the test's buffered output again
    std::fflush(nullptr);
    p.pid = fork();
    if (p.pid == 0) {
      std::vector<char*> argv;
      for (auto& a : argv_text) argv.push_back(a.data());
      argv.push_back(nullptr);
      setenv("HOME", home.c_str(), 1);
      if (chdir(home.c_str()) != 0) _exit(126);
      if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return p;
  }

  // Runs until a run ends with the queue emptied (at most `attempts` runs); false otherwise.
  bool run_until_empty(int attempts = 5, std::vector<std::string> more = {}) const {
    for (int i = 0; i < attempts; ++i) {
      auto r = start(more);
      if (r.exit_status == 0) return true;
      last_output = r.output;
    }
    return false;
  }

  // Checks every queued document by SQL: its row is marked, its "doc" row is there once (at
  // least once when `at_least_once`), and "lines" holds exactly `lines` rows per "doc" row; no
  // lines of a document that has no "doc" row.
  void expect_every_document_delivered(int n, int lines, bool at_least_once) const {
    EXPECT_EQ(source->run("SELECT COUNT(*) FROM xml_files WHERE parsing_status IS DISTINCT FROM "
                          "'success';"),
              "0\n");
    std::map<std::string, std::pair<int, int>> held;  // number -> (doc rows, line rows)
    for (const auto& row : testing::lines_of(target->run(
             "SELECT d.number, d.n, (SELECT COUNT(*) FROM lines l WHERE l.number = d.number) "
             "FROM (SELECT number, COUNT(*) AS n FROM doc GROUP BY number) d;"))) {
      auto a = row.find('|'), b = row.rfind('|');
      held[row.substr(0, a)] = {std::stoi(row.substr(a + 1, b - a - 1)),
                                std::stoi(row.substr(b + 1))};
    }
    int twice = 0;
    for (int id = 1; id <= n; ++id) {
      const std::string number = "N" + std::to_string(id);
      auto found = held.find(number);
      if (found == held.end()) {
        ADD_FAILURE() << number << " lost";
        continue;
      }
      const auto [docs, line_rows] = found->second;
      if (docs > 1) ++twice;
      EXPECT_EQ(line_rows, docs * lines) << number << " half-written";
      if (!at_least_once) {
        EXPECT_EQ(docs, 1) << number << " delivered twice";
      }
    }
    EXPECT_EQ(held.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(target->run("SELECT COUNT(*) FROM lines WHERE number NOT IN (SELECT number FROM "
                          "doc);"),
              "0\n");
    if (at_least_once && twice > 0) std::cout << twice << " documents delivered again\n";
  }

  fs::path home() const { return home_.path(); }
  fs::path project() const { return project_; }
  fs::path xml_folder() const { return xml_; }
  std::shared_ptr<Database> source, target;
  mutable std::string last_output;

 private:
  testing::TempDir home_;
  fs::path project_, xml_;
  int spawned_ = 0;
};

inline std::string pairing_name(Engine source, Engine target) {
  return std::string(engine_name(source)) + "To" + engine_name(target);
}

}  // namespace lorvane::queue_test
