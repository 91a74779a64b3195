// Several runs on one queue: -workers=N, runs started side by side, runs killed and started
// again, a stopped run. A trigger on the target logs every delivery of a document, and the
// target tables have no uniqueness rule, so a document delivered twice shows twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "queue_project.h"

namespace lorvane::queue_test {
namespace {

using namespace std::chrono_literals;

struct Pairing {
  Engine source, target;
};
std::string name_of(const ::testing::TestParamInfo<Pairing>& info) {
  return pairing_name(info.param.source, info.param.target);
}

// A log of deliveries kept by the target itself: one row per "doc" row inserted.
void log_deliveries(const Database& target) {
  if (target.engine() == Engine::SQLite) {
    target.run(
        "CREATE TABLE deliveries (number TEXT); CREATE TRIGGER log_delivery AFTER INSERT ON doc "
        "BEGIN INSERT INTO deliveries VALUES (NEW.number); END;");
    return;
  }
  target.run(
      "CREATE TABLE deliveries (number TEXT); CREATE FUNCTION log_delivery() RETURNS trigger AS "
      "$$ BEGIN INSERT INTO deliveries VALUES (NEW.number); RETURN NEW; END $$ LANGUAGE plpgsql; "
      "CREATE TRIGGER log_delivery AFTER INSERT ON doc FOR EACH ROW EXECUTE FUNCTION "
      "log_delivery();");
}
// Documents the log shows more than once, and the log's length.
std::string delivery_log_summary(const Database& target) {
  return target.run(
      "SELECT COUNT(*), COUNT(DISTINCT number), (SELECT COUNT(*) FROM (SELECT number FROM "
      "deliveries GROUP BY number HAVING COUNT(*) > 1) t) FROM deliveries;");
}

class Workers : public ::testing::TestWithParam<Pairing> {
 protected:
  void SetUp() override {
    if (!PostgresServer{}.available()) GTEST_SKIP() << "PostgreSQL not running";
  }
};

// -workers=4 and -workers=8 over 2,000 documents: every row done, every document once.
TEST_P(Workers, EachDocumentIsDeliveredExactlyOnce) {
  for (int workers : {4, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    QueueProject q(GetParam().source, GetParam().target);
    log_deliveries(*q.target);
    q.write_job(100);
    constexpr int kDocuments = 2000;
    q.queue_orders(kDocuments, 1);
    auto r = q.start({"-workers=" + std::to_string(workers)}, 300s);
    EXPECT_EQ(r.exit_status, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000
                                                                          : 0);
    const auto lines = r.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Queue workers: " + std::to_string(workers)),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ERROR] No files for processing"), workers);
    q.expect_every_document_delivered(kDocuments, 1, false);
    EXPECT_EQ(delivery_log_summary(*q.target), "2000|2000|0\n");
  }
}

// Four runs side by side, killed at random moments and started again until the queue is
// empty: nothing lost, and nothing twice where queue and target are one database.
TEST_P(Workers, KilledWorkersLoseNothing) {
  std::mt19937 random(std::random_device{}());
  QueueProject q(GetParam().source, GetParam().target);
  log_deliveries(*q.target);
  q.write_job(50);
  constexpr int kDocuments = 1000;
  q.queue_orders(kDocuments, 2);
  std::vector<RunningProgram> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(q.spawn());
  std::uniform_int_distribution<int> delay_ms(50, 300);
  std::uniform_int_distribution<int> which(0, 3);
  for (int kill = 0; kill < 12; ++kill) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    RunningProgram& run = runs[static_cast<std::size_t>(which(random))];
    run.signal(SIGKILL);
    run.wait();
    run = q.spawn();
  }
  for (auto& run : runs) run.wait();
  ASSERT_TRUE(q.run_until_empty()) << q.last_output;
  q.expect_every_document_delivered(kDocuments, 2, !q.same_database());
  if (q.same_database()) {
    EXPECT_EQ(delivery_log_summary(*q.target), "1000|1000|0\n");
  }
}

// A run stopped (SIGSTOP) in the middle holds at most the one row it is on: two more runs
// finish every other row, and once it goes on, it finishes that row. (With a SQLite target a
// run stopped inside its transaction also holds the file's write lock, and the others wait.)
TEST(StoppedWorker, HoldsOnlyItsOneRow) {
  if (!PostgresServer{}.available()) GTEST_SKIP() << "PostgreSQL not running";
  QueueProject q(Engine::PostgreSQL, Engine::PostgreSQL);
  q.write_job(50);
  constexpr int kDocuments = 600;
  q.queue_orders(kDocuments, 1);
  RunningProgram stopped = q.spawn();
  // Stop it once it has delivered some documents.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(20ms);
    if (q.source->run("SELECT COUNT(*) FROM xml_files WHERE parsing_status = 'success';") !=
        "0\n") {
      break;
    }
  }
  stopped.signal(SIGSTOP);
  auto a = std::async(std::launch::async, [&q] { return q.start({}, 120s); });
  auto b = q.start({}, 120s);
  auto first = a.get();
  EXPECT_EQ(first.exit_status, 0) << first.output;
  EXPECT_EQ(b.exit_status, 0) << b.output;
  const int waiting =
      std::stoi(q.source->run("SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL;"));
  EXPECT_LE(waiting, 1);
  stopped.signal(SIGCONT);
  EXPECT_EQ(stopped.wait(), 0) << testing::read_text(stopped.output);
  q.expect_every_document_delivered(kDocuments, 1, false);
}

INSTANTIATE_TEST_SUITE_P(Pairings, Workers,
                         ::testing::Values(Pairing{Engine::PostgreSQL, Engine::PostgreSQL},
                                           Pairing{Engine::PostgreSQL, Engine::SQLite}),
                         name_of);

// A run over two databases names, once at its start, the target tables a re-delivery would
// write twice; one database needs no such warning.
TEST(TwoDatabases, ARunWarnsOnceOfTablesWithoutAUniquenessRule) {
  if (!PostgresServer{}.available()) GTEST_SKIP() << "PostgreSQL not running";
  const std::string warning =
      "[WARNING] Queue and target are two databases: a document is delivered again after a crash "
      "between the two commits, and these tables have no uniqueness rule to keep its rows once: ";
  struct Case {
    Pairing pairing;
    std::string rules;
    std::string tables;  // empty: no warning
  };
  const Case cases[] = {
      {{Engine::SQLite, Engine::PostgreSQL}, "orders: []", "doc lines"},
      {{Engine::PostgreSQL, Engine::SQLite}, "orders: [doc: [number]]", "lines"},
      {{Engine::PostgreSQL, Engine::PostgreSQL}, "orders: []", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pairing_name(c.pairing.source, c.pairing.target) + " " + c.rules);
    QueueProject q(c.pairing.source, c.pairing.target);
    testing::write_text(q.project() / "rules" / "db-constraints-rules.lvb", c.rules + "\n");
    auto r = q.start();
    EXPECT_EQ(r.exit_status, 0) << r.output;
    const auto lines = r.lines();
    const auto warnings = std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(warning, 0) == 0; });
    EXPECT_EQ(warnings, c.tables.empty() ? 0 : 1) << r.output;
    if (!c.tables.empty()) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), warning + c.tables), lines.end()) << r.output;
    }
  }
}

// Two runs on one SQLite queue: a run refuses while another holds the queue, and two runs
// started together never deliver a row twice.
TEST(SqliteQueue, OneRunAtATime) {
  QueueProject q(Engine::SQLite, Engine::SQLite);
  log_deliveries(*q.target);
  constexpr int kDocuments = 3000;
  q.queue_orders(kDocuments, 1);
  const auto* sqlite = dynamic_cast<const SqliteDatabase*>(q.source.get());
  ASSERT_NE(sqlite, nullptr);
  {
    // The lock another run would hold.
    const std::string lock_file = sqlite->file().string() + ".queue-lock";
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto refused = q.start({"-workers=4"});
    ::close(fd);
    EXPECT_NE(refused.exit_status, 0);
    const auto lines = refused.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "[WARNING] A SQLite queue is taken by one run at a time: one worker runs "
                         "instead of 4"),
              1)
        << refused.output;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[ERROR] Another run is processing the SQLite queue " +
                                sqlite->file().string() +
                                ": one run at a time takes rows from a SQLite queue, this run "
                                "stops");
    EXPECT_EQ(q.source->run("SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL;"),
              "3000\n");
  }
  RunningProgram first = q.spawn();
  auto second = q.start();
  first.wait();
  ASSERT_TRUE(q.run_until_empty()) << q.last_output;
  q.expect_every_document_delivered(kDocuments, 1, false);
  EXPECT_EQ(delivery_log_summary(*q.target), "3000|3000|0\n");
}

}  // namespace
}  // namespace lorvane::queue_test
