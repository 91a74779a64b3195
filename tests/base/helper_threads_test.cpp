// The kept helper threads: the same threads serve run after run, a run from inside a run or
// from another thread at the same time still gets its work done, and the caller's failure
// reaches it only after the helpers that began have returned.
#include "base/helper_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/parallel_pieces.h"

namespace lorvane {
namespace {

TEST(HelperThreads, TheSameThreadsServeRunAfterRun) {
  std::mutex mutex;
  std::set<pid_t> helpers_seen;  // kernel thread ids, which a new thread never shares
  for (int run = 0; run < 20; ++run) {
    std::atomic<int> began{0};
    run_with_helpers(
        3,
        [&] {
          ++began;
          const std::lock_guard lock(mutex);
          helpers_seen.insert(::gettid());
        },
        [&](std::size_t helpers) {
          EXPECT_EQ(helpers, 3u);
          // The caller waits for its helpers here only so that each run has them all.
          while (began.load() < 3) std::this_thread::yield();
        });
  }
  // Threads started for each run would be 60; the kept ones are at most as many as the largest
  // run of this process asked for.
  EXPECT_GE(helpers_seen.size(), 3u);
  EXPECT_LT(helpers_seen.size(), 20u);
  EXPECT_EQ(helpers_seen.count(::gettid()), 0u);
}

TEST(HelperThreads, RunsInsideARunOrBesideItStillDoTheirWork) {
  // Pieces whose work splits into pieces again: the inner runs find the helpers taken and do
  // their pieces alone.
  std::atomic<int> done{0};
  for_each_piece(16, 4, [&](std::size_t) { for_each_piece(10, 4, [&](std::size_t) { ++done; }); });
  EXPECT_EQ(done.load(), 160);

  std::atomic<int> other_done{0};
  std::thread other([&] {
    for (int run = 0; run < 50; ++run) for_each_piece(20, 3, [&](std::size_t) { ++other_done; });
  });
  std::atomic<int> here_done{0};
  for (int run = 0; run < 50; ++run)
    make_pieces_in_order(
        20, 3, [&](std::size_t, std::size_t) { ++here_done; }, [](std::size_t, std::size_t) {});
  other.join();
  EXPECT_EQ(other_done.load(), 1000);
  EXPECT_EQ(here_done.load(), 1000);
}

TEST(HelperThreads, TheCallersFailureComesAfterTheHelpersReturned) {
  std::atomic<int> began{0};
  std::atomic<int> returned{0};
  EXPECT_THROW(run_with_helpers(
                   2,
                   [&] {
                     ++began;
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     ++returned;
                   },
                   [&](std::size_t) {
                     while (began.load() == 0) std::this_thread::yield();
                     throw std::runtime_error("caller failed");
                   }),
               std::runtime_error);
  EXPECT_GE(began.load(), 1);
  EXPECT_EQ(returned.load(), began.load());
}

}  // namespace
}  // namespace lorvane
