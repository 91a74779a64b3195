// Queue runs under faults, each bounded in time and stopping by itself: runs killed at random
// moments, the PostgreSQL server restarted under a run, a full disk. After each, runs are
// started again until the queue is empty, and every document is checked by SQL: nothing lost,
// nothing half-written, and nothing twice when queue and target are one database (two
// databases deliver at least once).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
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
bool needs_postgres(const Pairing& p) {
  return p.source == Engine::PostgreSQL || p.target == Engine::PostgreSQL;
}

// A seed printed with every failure, so that a failing sequence of kills can be replayed.
unsigned test_seed() {
  const std::string fixed = env_or("LORVANE_FAULT_SEED", "");
  return fixed.empty() ? std::random_device{}() : static_cast<unsigned>(std::stoul(fixed));
}

// PostgreSQL commits made slow (a deferred trigger that sleeps at the commit of a document's
// rows and of a row's mark), so that random kills often land inside a commit: between the two
// commits of a document over two databases is where a wrong order would lose it.
void slow_commits(const QueueProject& q) {
  const std::string sleep =
      "CREATE OR REPLACE FUNCTION slow_commit() RETURNS trigger AS $$ BEGIN PERFORM "
      "pg_sleep(0.01); RETURN NULL; END $$ LANGUAGE plpgsql;";
  if (q.target->engine() == Engine::PostgreSQL) {
    q.target->run(sleep +
                  "CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON doc DEFERRABLE "
                  "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_commit();");
  }
  if (q.source->engine() == Engine::PostgreSQL) {
    q.source->run(sleep +
                  "CREATE CONSTRAINT TRIGGER slow_mark AFTER UPDATE ON xml_files DEFERRABLE "
                  "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_commit();");
  }
}

class KilledRuns : public ::testing::TestWithParam<Pairing> {};

// About 20 SIGKILLs at random moments over 300 documents in batches of 40.
TEST_P(KilledRuns, NothingLostHalfWrittenOrTwiceInOneDatabase) {
  if (needs_postgres(GetParam()) && !PostgresServer{}.available()) {
    GTEST_SKIP() << "PostgreSQL not running (LORVANE_PG_PORT unset)";
  }
  const unsigned seed = test_seed();
  SCOPED_TRACE("LORVANE_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  QueueProject q(GetParam().source, GetParam().target);
  q.write_job(40);
  constexpr int kDocuments = 300;
  q.queue_orders(kDocuments);
  slow_commits(q);
  std::uniform_int_distribution<int> delay_ms(20, 400);
  for (int kill = 0; kill < 20; ++kill) {
    RunningProgram run = q.spawn();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    run.signal(SIGKILL);
    run.wait();
  }
  ASSERT_TRUE(q.run_until_empty()) << q.last_output;
  q.expect_every_document_delivered(kDocuments, 2, !q.same_database());
}

INSTANTIATE_TEST_SUITE_P(Pairings, KilledRuns,
                         ::testing::Values(Pairing{Engine::SQLite, Engine::SQLite},
                                           Pairing{Engine::SQLite, Engine::PostgreSQL},
                                           Pairing{Engine::PostgreSQL, Engine::SQLite},
                                           Pairing{Engine::PostgreSQL, Engine::PostgreSQL}),
                         name_of);

// A PostgreSQL cluster of the test's own, so that restarting it disturbs no other test.
class PrivateCluster {
 public:
  PrivateCluster() {
    const auto bins = fs::path("/usr/lib/postgresql");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(bins, ec)) {
      if (fs::exists(entry.path() / "bin" / "pg_ctl")) bin_ = entry.path() / "bin";
    }
    if (bin_.empty()) return;
    char dir_template[] = "/tmp/lorvane-pg-fault.XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    if (getuid() == 0 && as_pg({"/bin/true"}).exit_status != 0) return;
    if (getuid() == 0) {
      testing::run_program("/bin/chown", {"postgres:postgres", dir_.string()});
    }
    port_ = free_port();
    if (as_pg({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "postgres",
               "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8"})
            .exit_status != 0) {
      return;
    }
    started_ = pg_ctl({"-l", (dir_ / "server.log").string(), "-w", "-t", "60", "-o",
                       "-p " + std::to_string(port_) + " -k " + dir_.string() +
                           " -c listen_addresses=127.0.0.1 -c fsync=off",
                       "start"});
    if (started_) {
      server.port = std::to_string(port_);
      server.user = "postgres";
      server.admin_db = "postgres";
    }
  }
  ~PrivateCluster() {
    if (started_) pg_ctl({"-m", "immediate", "-w", "stop"});
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool started() const { return started_; }
  // The server's output goes to its log: a server holding the pipes of pg_ctl would keep them
  // open after pg_ctl ends.
  bool restart_immediately() {
    return pg_ctl(
        {"-l", (dir_ / "server.log").string(), "-m", "immediate", "-w", "-t", "60", "restart"});
  }
  PostgresServer server;

 private:
  static int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }
  testing::ProgramResult as_pg(std::vector<std::string> command) const {
    testing::RunOptions options;
    options.time_limit = 120s;
    if (getuid() == 0) {
      command.insert(command.begin(), {"-u", "postgres", "--"});
      return testing::run_program("/sbin/runuser", command, options);
    }
    const std::string program = command.front();
    command.erase(command.begin());
    return testing::run_program(program, command, options);
  }
  bool pg_ctl(std::vector<std::string> args) const {
    args.insert(args.begin(), {(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string()});
    auto r = as_pg(args);
    EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
    return r.exit_status == 0;
  }
  fs::path bin_, dir_;
  int port_ = 0;
  bool started_ = false;
};

class RestartedServer : public ::testing::TestWithParam<Pairing> {};

// Three immediate restarts of the server at random moments of runs over 600 documents: each
// run stops by itself (connection lost), and later runs finish the queue.
TEST_P(RestartedServer, RunsStopByThemselvesAndLoseNothing) {
  PrivateCluster cluster;
  if (!cluster.started()) GTEST_SKIP() << "no PostgreSQL cluster could be started for the test";
  const unsigned seed = test_seed();
  SCOPED_TRACE("LORVANE_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  QueueProject q(GetParam().source, GetParam().target, cluster.server);
  q.write_job(40);
  constexpr int kDocuments = 600;
  q.queue_orders(kDocuments);
  std::uniform_int_distribution<int> delay_ms(80, 400);
  for (int restart = 0; restart < 3; ++restart) {
    RunningProgram run = q.spawn();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    ASSERT_TRUE(cluster.restart_immediately());
    // The run ends by itself; a run still going after a minute is stuck.
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
      int status = 0;
      ended = waitpid(run.pid, &status, WNOHANG) == run.pid;
      if (!ended) std::this_thread::sleep_for(100ms);
    }
    if (ended) {
      // How the run stopped, for the test's log.
      for (const auto& line : testing::lines_of(testing::read_text(run.output)))
        if (line.rfind("[ERROR]", 0) == 0)
          std::cout << "restart " << restart << ": " << line << "\n";
    } else {
      run.signal(SIGKILL);
      run.wait();
      FAIL() << "a run did not stop after the server restarted:\n"
             << testing::read_text(run.output);
    }
  }
  ASSERT_TRUE(q.run_until_empty()) << q.last_output;
  q.expect_every_document_delivered(kDocuments, 2, !q.same_database());
}

INSTANTIATE_TEST_SUITE_P(Pairings, RestartedServer,
                         ::testing::Values(Pairing{Engine::SQLite, Engine::PostgreSQL},
                                           Pairing{Engine::PostgreSQL, Engine::SQLite},
                                           Pairing{Engine::PostgreSQL, Engine::PostgreSQL}),
                         name_of);

// A small tmpfs, unmounted at the end; `mounted()` is false where the environment forbids it.
class SmallDisk {
 public:
  SmallDisk() {
    fs::create_directories(dir_.path() / "disk");
    mounted_ = mount("tmpfs", path().c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  fs::path path() const { return dir_.path() / "disk"; }
  // Fills the disk with a filler file, then gives back `room` bytes of it.
  void fill(std::uintmax_t room = 0) const {
    const fs::path filler = path() / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'x');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    std::error_code ec;
    const auto size = fs::file_size(filler, ec);
    if (!ec) fs::resize_file(filler, size > room ? size - room : 0, ec);
  }
  void free_space() const {
    std::error_code ec;
    fs::remove(path() / "filler", ec);
  }

 private:
  testing::TempDir dir_;
  bool mounted_ = false;
};

class FullDisk : public ::testing::TestWithParam<Pairing> {};

// The SQLite target's file on a disk that fills up under the run: the run stops, no row is
// marked without its data, and once there is room again the queue is finished.
TEST_P(FullDisk, TheSqliteTargetStopsTheRunAndLosesNothing) {
  if (needs_postgres(GetParam()) && !PostgresServer{}.available()) {
    GTEST_SKIP() << "PostgreSQL not running (LORVANE_PG_PORT unset)";
  }
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  QueueProject q(GetParam().source, GetParam().target, {}, disk.path());
  constexpr int kDocuments = 200;
  q.queue_orders(kDocuments);
  disk.fill(96 * 1024);  // room for a few documents, then the disk is full
  auto stopped = q.start();
  EXPECT_NE(stopped.exit_status, 0) << stopped.output;
  for (const auto& line : stopped.lines())
    if (line.rfind("[ERROR]", 0) == 0) std::cout << "full disk: " << line << "\n";
  disk.free_space();
  // What the stopped run left: each marked row has its whole document, once.
  std::map<std::string, int> docs;
  for (const auto& line : testing::lines_of(q.target->run("SELECT number FROM doc;"))) ++docs[line];
  for (const auto& id : testing::lines_of(
           q.source->run("SELECT id FROM xml_files WHERE parsing_status = 'success';"))) {
    EXPECT_EQ(docs["N" + id], 1) << "row " << id << " is marked";
  }
  ASSERT_TRUE(q.run_until_empty()) << q.last_output;
  q.expect_every_document_delivered(kDocuments, 2, !q.same_database());
}

INSTANTIATE_TEST_SUITE_P(Pairings, FullDisk,
                         ::testing::Values(Pairing{Engine::SQLite, Engine::SQLite},
                                           Pairing{Engine::PostgreSQL, Engine::SQLite}),
                         name_of);

}  // namespace
}  // namespace lorvane::queue_test

namespace lorvane::queue_test {
namespace {

// A one-shot conversion whose output folder is full: it fails, says so, and leaves no partial
// file behind.
TEST(FullDiskOutput, AConversionIntoAFullFolderFailsAndLeavesNoPartialFile) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  QueueProject q(Engine::SQLite, Engine::SQLite);
  q.queue_orders(1, 2000);  // a document of some size
  disk.fill();
  for (const char* format : {"sql", "json"}) {
    SCOPED_TRACE(format);
    auto r = testing::run_program(
        fs::path(LORVANE_BINARY_DIR) / "lorvane",
        {"-proj=q", "-noui", "-file=" + (q.xml_folder() / "o1.xml").string(),
         "-outfolder=" + disk.path().string(), std::string("-format=") + format},
        [&] {
          testing::RunOptions o;
          o.env["HOME"] = q.home().string();
          o.working_directory = q.home();
          return o;
        }());
    EXPECT_NE(r.exit_status, 0) << r.output;
    for (const auto& entry : fs::directory_iterator(disk.path())) {
      if (entry.path().filename() == "filler") continue;
      ADD_FAILURE() << "left behind: " << entry.path() << " (" << fs::file_size(entry.path())
                    << " bytes)";
    }
    for (const auto& line : r.lines())
      if (line.rfind("[ERROR]", 0) == 0) std::cout << "full output folder: " << line << "\n";
  }
}

}  // namespace
}  // namespace lorvane::queue_test
