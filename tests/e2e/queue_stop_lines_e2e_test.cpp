// An unattended queue run that stops on an error ends with the lines its stop prints and
// nothing after them: the exit status says the run failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "queue_project.h"

namespace lorvane::queue_test {
namespace {

TEST(QueueStopLines, ARunEndsWithTheLinesOfItsStop) {
  struct Case {
    const char* name;
    std::function<void(QueueProject&)> fault;
    std::vector<std::string> last_lines;  // "*" matches any line
    std::string once;                     // a line printed exactly once
  };
  const Case cases[] = {
      {"no source connection",
       [](QueueProject& q) {
         testing::write_text(q.project() / "config.txt",
                             "connect-to-db-at-project-opening: true\nsource-database: "
                             "\"SQLite\"\ntarget-database: \"SQLite\"\n");
       },
       {"[ERROR] SQLite credentials are empty"},
       "[ERROR] SQLite credentials are empty"},
      {"refused batch query",
       [](QueueProject& q) { q.source->run("DROP TABLE xml_files;"); },
       {"[ERROR] Connection not open or connection error!", "*"},
       "[ERROR] Connection not open or connection error!"},
      {"NULL id",
       [](QueueProject& q) { q.source->run("UPDATE xml_files SET id = NULL WHERE id = 2;"); },
       // the alert's own line between them
       {"[ERROR] id field is NULL", "*", "[Warning] Parsing was stopped!"},
       "[ERROR] id field is NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueProject q(Engine::SQLite, Engine::SQLite);
    q.queue_orders(3);
    c.fault(q);
    auto r = q.start();
    EXPECT_NE(r.exit_status, 0) << r.output;
    const auto lines = r.lines();
    ASSERT_GE(lines.size(), c.last_lines.size()) << r.output;
    for (std::size_t i = 0; i < c.last_lines.size(); ++i) {
      const std::string& line = lines[lines.size() - c.last_lines.size() + i];
      if (c.last_lines[i] != "*") {
        EXPECT_EQ(line, c.last_lines[i]) << r.output;
      }
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.once), 1) << r.output;
  }
}

}  // namespace
}  // namespace lorvane::queue_test
