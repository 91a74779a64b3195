/*
 * Drives dbconnect with a connector that records connection strings instead of reaching a server.
 * The order and number of attempts show which role was opened and where the work stopped, while
 * the console text and the two connected flags show what the user and later steps would see. The
 * source is handled before the target, so a failure on the target leaves the source connected.
 * Each test builds its own ConnectSession, which starts with usable settings for both database
 * kinds.
 */
#include "jobs/db_connect.h"

#include <gtest/gtest.h>

#include "fake_queue.h"
#include "jobs/database_links.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

// Records every connection string; refuses those listed.
struct Connector {
  std::vector<std::string> attempts;
  std::vector<std::string> refuse;
  testing::FakeQueue queue;
  // The returned function holds a pointer to this Connector, so the object must stay in place and
  // outlive each use of it.
  SqlConnector function() {
    return [this](const std::string& text) -> std::shared_ptr<SqlConnection> {
      // Recorded before the refusal check, so a refused attempt still counts in the expected
      // totals.
      attempts.push_back(text);
      for (const auto& r : refuse) {
        // Matching is by substring: "PostgreSQL" hits the driver name inside the connection
        // string, so a test need not spell out the whole text.
        if (text.find(r) != std::string::npos) {
          raise(library_error(ErrorId::BadBad, {"connect", "08001 could not connect to server"},
                              {"08001"}));
        }
      }
      return std::make_shared<testing::FakeSourceConnection>(queue);
    };
  }
};

// The members are declared below the constructor but are already built when its body runs, so dir
// can be used there. Within the declarations, out must stay ahead of session, which is initialized
// from its console.
struct ConnectSession {
  ConnectSession(std::string source, std::string target) {
    session.project_state.project_name = "p";
    // The file has to exist, because a missing SQLite path is refused before the connector is
    // called.
    testing::write_text(dir / "queue.db", "");
    session.config.source_database = DatabaseName(std::move(source));
    session.config.target_database = DatabaseName(std::move(target));
    session.config.sqlite_driver_name = "SQLite3";
    session.config.sqlite_db_path = (dir / "queue.db").string();
    session.config.db_driver = "PostgreSQL Unicode";
    session.config.db_name = "jobs";
    session.config.db_pass = "pw";
  }
  std::string sqlite() const {
    return "driver={SQLite3};database=" + (dir / "queue.db").string() + ";";
  }
  testing::TempDir dir;
  CapturedConsole out;
  Session session{out.console};
  Connector connector;
  void connect() { dbconnect(session, connector.function()); }
};

// Server, port and uid are not set by ConnectSession; the values here are the ones used when the
// settings are left alone.
const std::string kPostgres =
    "driver={PostgreSQL Unicode};server=127.0.0.1;port=5432;database=jobs;uid=postgres;pwd={pw}";

TEST(DbConnect, OpensBothRolesAndShowsTheStatus) {
  // The lower-case name checks that the kind is recognized whatever its case here, while the
  // messages repeat it as it was written.
  ConnectSession c("sqlite", "PostgreSQL");
  c.connect();
  EXPECT_EQ(c.connector.attempts, (std::vector<std::string>{c.sqlite(), kPostgres}));
  EXPECT_EQ(c.out.text(),
            "[SUCCESS] Source Database connected: sqlite\n"
            "[SUCCESS] Target Database connected: PostgreSQL\n");
  EXPECT_TRUE(c.session.parser_state.is_source_db_connected);
  EXPECT_TRUE(c.session.parser_state.is_target_db_connected);
  ASSERT_NE(c.session.data_insert_statement, nullptr);
  EXPECT_FALSE(c.session.databases->same_database());
  EXPECT_EQ(db_connection_status_text(c.session),
            "source sqlite: \u2705\ntarget PostgreSQL: \u2705");
  // The cast reaches the fake statement, which remembers the timeout it was given; the queue
  // statement must get 7200 seconds.
  auto* source =
      dynamic_cast<testing::FakeSourceStatement*>(c.session.databases->xml_files_statement.get());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->timeout, 7200);
}

TEST(DbConnect, BothSqliteAreTwoConnectionsToOneFile) {
  ConnectSession c("SQLite", "SQLite");
  c.connect();
  // The same string appears twice because each role opens its own connection, even though
  // same_database() is true.
  EXPECT_EQ(c.connector.attempts, (std::vector<std::string>{c.sqlite(), c.sqlite()}));
  EXPECT_TRUE(c.session.databases->same_database());
}

TEST(DbConnect, NoSqlTarget) {
  ConnectSession c("SQLite", "NoSQL");
  c.connect();
  // Only the source reaches the connector. The status line for NoSQL therefore carries no check
  // mark.
  EXPECT_EQ(c.connector.attempts.size(), 1u);
  EXPECT_NE(c.out.text().find(
                "Target is NoSQL. No connection installation is required. Working via http\n"),
            std::string::npos);
  EXPECT_EQ(db_connection_status_text(c.session), "source SQLite: \u2705\ntarget NoSQL");
}

TEST(DbConnect, RefusalsAndStopsBeforeAnyAttempt) {
  struct Case {
    const char* name;
    std::string source, target;
    std::function<void(ConnectSession&)> arrange;
    std::string output;
    std::size_t attempts;
    bool source_connected, target_connected;
  };
  // The attempt counts tell the stages apart. An empty source password gives 0, as the string
  // cannot be built; a refused source gives 1; a refused target gives 2. A missing target file
  // gives 1, since the target's string is built only after the source has connected.
  const std::vector<Case> cases = {
      {"unknown kind", "MySQL", "SQLite", nullptr, "Unkonow DB: MySQL\n", 0, false, false},
      {"empty password", "PostgreSQL", "SQLite",
       [](ConnectSession& c) { c.session.config.db_pass = ""; },
       "[ERROR] PostgreSQL credentials are empty\n", 0, false, false},
      {"refused source", "PostgreSQL", "SQLite",
       [](ConnectSession& c) { c.connector.refuse = {"PostgreSQL"}; },
       "[ERROR] Source Database connection: PostgreSQL\n08001 could not connect to server\n", 1,
       false, false},
      {"refused target", "SQLite", "PostgreSQL",
       [](ConnectSession& c) { c.connector.refuse = {"PostgreSQL"}; },
       "[SUCCESS] Source Database connected: SQLite\n[ERROR] Target Database connection: "
       "PostgreSQL\n08001 could not connect to server\n",
       2, true, false},
      {"missing target file", "PostgreSQL", "SQLite",
       [](ConnectSession& c) { c.session.config.sqlite_db_path = (c.dir / "gone.db").string(); },
       "[SUCCESS] Source Database connected: PostgreSQL\n[ERROR] Target SQLite path do not exists: "
       "@\n",
       1, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ConnectSession c(k.source, k.target);
    // Cases without an arrange step hold an empty std::function, and calling that would throw.
    if (k.arrange) k.arrange(c);
    c.connect();
    std::string expected = k.output;
    if (auto at = expected.find('@'); at != std::string::npos) {
      // The @ stands for the path of the missing file, which differs for each temporary folder.
      expected.replace(at, 1, (c.dir / "gone.db").string());
    }
    EXPECT_EQ(c.out.text(), expected);
    EXPECT_EQ(c.connector.attempts.size(), k.attempts);
    EXPECT_EQ(c.session.parser_state.is_source_db_connected, k.source_connected);
    EXPECT_EQ(c.session.parser_state.is_target_db_connected, k.target_connected);
  }
}

TEST(DbConnect, NoProjectOpen) {
  ConnectSession c("SQLite", "SQLite");
  // Without a project name nothing is tried, even though the database settings are complete.
  c.session.project_state.project_name.reset();
  c.connect();
  EXPECT_EQ(c.out.text(), "Can't connect to database. Project should be open!\n");
  EXPECT_TRUE(c.connector.attempts.empty());
}

}  // namespace
}  // namespace lorvane
