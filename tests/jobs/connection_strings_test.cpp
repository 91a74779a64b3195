/*
 * Checks the text handed to the ODBC driver, and the messages given when no such text can be
 * built. Settings go into a Config, the builder returns either a string or an error, and no
 * connection is opened. The SQLite cases run from a table against a real temporary folder, since
 * the builder looks at whether the file exists. The PostgreSQL cases vary one setting at a time
 * from a working configuration.
 */
#include "jobs/connection_strings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::TempDir;

// An @ in the expected text stands for the full path, which is known only once the temporary
// folder exists.
struct SqliteCase {
  const char* name;
  std::optional<std::string> driver;
  bool path_exists;
  const char* path_suffix;  // appended to the temporary folder
  DatabaseRole role;
  bool ok;
  std::string expected;  // the string, or the start of the message
};

TEST(SqliteConnectionString, BuildsOrRefusesBeforeAnyAttempt) {
  TempDir dir;
  const std::vector<SqliteCase> cases = {
      {"built", "SQLite3", true, "queue.db", DatabaseRole::Source, true,
       "driver={SQLite3};database=@;"},
      {"empty driver", "", true, "queue.db", DatabaseRole::Source, false,
       "[ERROR] SQLite credentials are empty"},
      {"driver none", std::nullopt, true, "queue.db", DatabaseRole::Target, false,
       "[ERROR] SQLite credentials are empty"},
      {"missing source file", "SQLite3", false, "none.db", DatabaseRole::Source, false,
       "[ERROR] Source SQLite path do not exists: @"},
      {"missing target file", "SQLite3", false, "none.db", DatabaseRole::Target, false,
       "[ERROR] Target SQLite path do not exists: @"},
      // The driver has no quoting: a value running into the next attribute is refused.
      {"attribute in path", "SQLite3", true, "q.db;LoadExt=/tmp/evil.so", DatabaseRole::Source,
       false, "[ERROR] The setting sqlite-db-path holds"},
      {"brace in driver", "SQLite3};x={y", true, "queue.db", DatabaseRole::Source, false,
       "[ERROR] The setting sqlite-driver-name holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / c.path_suffix).string();
    // An empty file is enough, because only the presence of the path matters to the builder.
    if (c.path_exists) testing::write_text(path, "");
    Config config;
    config.sqlite_driver_name = c.driver;
    config.sqlite_db_path = path;
    auto result = sqlite_connection_string(config, c.role);
    std::string expected = c.expected;
    if (auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path);
    if (c.ok) {
      ASSERT_TRUE(result.ok()) << result.error().message();
      EXPECT_EQ(result.value(), expected);
    } else {
      ASSERT_FALSE(result.ok()) << result.value();
      // With rfind searching at position 0 only, this is a prefix test, so a message may go on
      // after the expected part.
      EXPECT_EQ(result.error().message().rfind(expected, 0), 0u) << result.error().message();
    }
  }
}

TEST(PostgresqlConnectionString, QuotesThePasswordAndRefusesUnquotableFields) {
  Config config;
  config.db_driver = "PostgreSQL Unicode";
  config.db_name = "jobs";
  // The password holds both a closing brace and a semicolon. Wrapped in braces with the inner
  // brace doubled, se}cr;et becomes {se}}cr;et}, so neither character ends the value.
  config.db_pass = "se}cr;et";
  auto built = postgresql_connection_string(config);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built.value(),
            "driver={PostgreSQL Unicode};server=127.0.0.1;port=5432;database=jobs;uid=postgres;"
            "pwd={se}}cr;et}");

  // Copying the working configuration leaves the password as the sole reason for the refusal.
  Config empty_password = config;
  empty_password.db_pass = "";
  EXPECT_EQ(postgresql_connection_string(empty_password).error().message(),
            "[ERROR] PostgreSQL credentials are empty");

  Config injected = config;
  // Unlike the password, a database name with a semicolon is refused rather than quoted, and the
  // message has to name the setting.
  injected.db_name = "jobs;Driver={SQLite3}";
  auto refused = postgresql_connection_string(injected);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("db-name"), std::string::npos);
}

}  // namespace
}  // namespace lorvane
