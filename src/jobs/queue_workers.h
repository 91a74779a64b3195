// Several worker processes on one queue (-workers=N with -start -noui): the run starts N
// processes of this program with the same arguments but -workers, each opening the project and
// its own connections and running the processing loop; the database's row claims keep them
// from delivering a row twice. The run waits for all of them, shows one progress line over the
// queue's waiting count, and succeeds only when every worker emptied the queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

inline constexpr int kMostWorkers = 64;

// The queue's count of waiting rows on the source connection (the job's count query, not
// logged), or nothing when there is no connection or the count cannot be read.
std::optional<std::int64_t> waiting_rows(Session& session);

struct WorkersOption {
  int count = 1;
  std::string problem;  // a bad value: the line to print (the run then uses one worker)
};
// The last "-workers=" argument (any letter case), or nothing when there is none.
std::optional<WorkersOption> workers_option(const std::vector<std::string>& args);

// The arguments of one worker: `args` without the "-workers=" arguments.
std::vector<std::string> worker_arguments(const std::vector<std::string>& args);

// Which worker of a queue workers' run this process is (1-based index of count), as the run
// tells its workers in the environment variable LORVANE_QUEUE_WORKER ("2/8"); nothing for a
// process started otherwise.
struct WorkerSlot {
  int index = 1;
  int count = 1;
};
std::optional<WorkerSlot> worker_slot_from_environment();
std::optional<WorkerSlot> parse_worker_slot(const std::string& text);

// Runs the queue with the workers the arguments ask for: N worker processes when N > 1 and
// the queue can take several runs (not a SQLite queue, which runs one after printing why);
// otherwise the processing loop in this process.
MaybeError run_queue_with_workers(Session& session);

}  // namespace lorvane
