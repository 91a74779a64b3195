/*
 * Runs the queue either in this process or through several child processes of the same program.
 * The parent forks and re-executes itself once per worker, passing the arguments without the
 * workers option and the worker's slot in the environment. It then polls for ended children and,
 * between polls, turns the queue's waiting count into progress. A worker that can't start, is
 * killed or exits non-zero makes the whole run an error, but the others are still waited for.
 */
#include "jobs/queue_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "jobs/database_links.h"
#include "jobs/job_queries.h"
#include "jobs/processing_loop.h"
#include "jobs/progress_line.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// Matches anywhere in the argument and in any letter case, so "--Workers=4" counts too.
bool is_workers_argument(const std::string& argument) {
  return ascii_lowercase(argument).find("-workers=") != std::string::npos;
}

// Starts one worker: this program with `args`, sharing standard output and error. The worker
// is told to end when this process ends first.
pid_t start_worker(const std::vector<std::string>& args, int index, int workers) {
  std::vector<std::string> argv_text{"/proc/self/exe"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  // The pointers refer to the strings' own buffers, so argv_text must be complete before this loop
  // and stay unchanged until execv.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const std::string slot = std::to_string(index) + "/" + std::to_string(workers);
  // Flushing before the fork puts this process's earlier output ahead of whatever the worker
  // writes to the shared streams.
  std::fflush(nullptr);
  const pid_t pid = fork();
  // The parent returns here with the child's pid, or with -1 when fork failed; only the child goes
  // on.
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent ended before prctl took effect, its death signal would never arrive, so a
  // changed parent pid ends the child here.
  if (getppid() != parent) _exit(1);
  // Nothing of this process's connections and files goes to the worker.
  syscall(SYS_close_range, 3U, ~0U, 0U);
  setenv("LORVANE_QUEUE_WORKER", slot.c_str(), 1);
  execv("/proc/self/exe", argv.data());
  // Reached only when execv fails; the non-zero status makes run_workers count this worker as
  // failed.
  _exit(127);
}

MaybeError run_workers(Session& session, int workers) {
  const std::vector<std::string> args = worker_arguments(session.args);
  session.console.line("[INFO] Starting queue workers:", std::to_string(workers));
  ProgressLine progress(session.ui == nullptr && ProgressLine::stderr_is_terminal());
  // Counted before any worker starts, since later progress is the difference from it: 1000 at
  // first and 940 still waiting show 60 done.
  const auto first_count = progress.enabled() ? waiting_rows(session) : std::nullopt;
  if (progress.enabled()) {
    progress.set_total(first_count);
    // The whole queue is shown as a single batch.
    progress.batch_started(first_count ? static_cast<int>(*first_count) : 0);
  }

  std::vector<pid_t> running;
  int failed = 0;
  for (int i = 1; i <= workers; ++i) {
    const pid_t pid = start_worker(args, i, workers);
    if (pid < 0) {
      // A failed start doesn't stop the others, but the run will end with an error.
      ++failed;
      session.console.line("[ERROR] Can't start queue worker", std::to_string(i));
      continue;
    }
    running.push_back(pid);
  }
  auto last_poll = std::chrono::steady_clock::now();
  while (!running.empty()) {
    int status = 0;
    // WNOHANG returns 0 while the children are still running, which leaves this loop free to
    // refresh the progress line.
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      std::erase(running, ended);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
      // Looks for the next ended worker at once, without the sleep.
      continue;
    }
    if (ended < 0 && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto now = std::chrono::steady_clock::now();
    // Workers are checked about every 50 ms, but the count query runs at most about twice a
    // second.
    if (progress.enabled() && first_count && now - last_poll > std::chrono::milliseconds(500)) {
      last_poll = now;
      if (auto waiting = waiting_rows(session)) {
        progress.set_done(static_cast<int>(*first_count - *waiting));
      }
    }
  }
  // Takes in the rows finished since the last poll; the progress line's destructor draws them even
  // if this update comes too soon for a redraw.
  if (progress.enabled() && first_count) {
    if (auto waiting = waiting_rows(session)) {
      progress.set_done(static_cast<int>(*first_count - *waiting));
    }
  }
  if (failed > 0) {
    const std::string text =
        "[ERROR] Queue workers stopped on an error: " + std::to_string(failed) + " of " +
        std::to_string(workers);
    session.console.line(text);
    return make_error(text);
  }
  session.console.line("[SUCCESS] Queue workers emptied the queue:", std::to_string(workers));
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> waiting_rows(Session& session) {
  if (!session.parser_state.is_source_db_connected || session.databases == nullptr ||
      session.databases->xml_files_statement == nullptr) {
    return std::nullopt;
  }
  try {
    SqlStatement& statement = *session.databases->xml_files_statement;
    statement.run(quiet_count_query(session));
    auto rows = statement.copy();
    if (rows.empty() || !rows.front().is_block() || rows.front().as_block().empty()) return {};
    // The count is the first value of the first row, taken as an integer, a rounded float or text;
    // text that isn't a number throws and ends as no count.
    const Value& v = rows.front().as_block().values().front();
    if (v.is_integer()) return v.as_integer();
    if (v.is_float()) return static_cast<std::int64_t>(std::llround(v.as_float()));
    if (v.is_string()) return std::stoll(v.as_string());
  } catch (const std::exception&) {
    // No count to show: the workers and the loop report real errors.
  }
  return std::nullopt;
}

std::optional<WorkersOption> workers_option(const std::vector<std::string>& args) {
  std::optional<WorkersOption> option;
  for (const auto& argument : args) {
    if (!is_workers_argument(argument)) continue;
    const std::string lower = ascii_lowercase(argument);
    // The position found in the lowercase copy is used on the original, so both must have the same
    // length; 9 is the length of "-workers=".
    const std::string value = argument.substr(lower.find("-workers=") + 9);
    int n = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be a number in range: "8x" stops before its end and "0" or "65" is out
    // of range, so each gives one worker and a warning. A later argument replaces the result of an
    // earlier one.
    if (ec != std::errc() || ptr != value.data() + value.size() || n < 1 || n > kMostWorkers) {
      option =
          WorkersOption{1, "[WARNING] The number of workers should be 1 to " +
                               std::to_string(kMostWorkers) + ", one worker runs: " + argument};
    } else {
      option = WorkersOption{n, {}};
    }
  }
  return option;
}

// "2/8" gives index 2 and count 8; "2x/8", "2/" and "9/8" give nothing, because both numbers must
// fill their side of the slash and the index can't exceed the count.
std::optional<WorkerSlot> parse_worker_slot(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  WorkerSlot slot;
  const char* end = text.data() + text.size();
  auto [p1, e1] = std::from_chars(text.data(), text.data() + slash, slot.index);
  auto [p2, e2] = std::from_chars(text.data() + slash + 1, end, slot.count);
  if (e1 != std::errc() || e2 != std::errc() || p1 != text.data() + slash || p2 != end ||
      slot.count < 1 || slot.count > kMostWorkers || slot.index < 1 || slot.index > slot.count) {
    return std::nullopt;
  }
  return slot;
}

std::optional<WorkerSlot> worker_slot_from_environment() {
  const char* text = std::getenv("LORVANE_QUEUE_WORKER");
  return text == nullptr ? std::nullopt : parse_worker_slot(text);
}

// Dropping the option keeps a worker from starting workers of its own: workers_option then finds
// nothing and the count stays 1.
std::vector<std::string> worker_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args)
    if (!is_workers_argument(a)) out.push_back(a);
  return out;
}

MaybeError run_queue_with_workers(Session& session) {
  const auto option = workers_option(session.args);
  const int workers = option ? option->count : 1;
  // Worker processes are used only without a window; with one, the loop below runs whatever number
  // was asked for.
  if (workers > 1 && session.ui == nullptr && !session.parser_state.show_ui) {
    if (session.config.source_database.is(DatabaseKind::SQLite)) {
      session.console.line(
          "[WARNING] A SQLite queue is taken by one run at a time: one worker runs instead of",
          std::to_string(workers));
    } else {
      return run_workers(session, workers);
    }
  }
  return run_processing_loop(session, default_document_steps());
}

}  // namespace lorvane
