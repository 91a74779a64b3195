#include "base/helper_threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace lorvane {
namespace {

class HelperPool {
 public:
  void run(std::size_t wanted, const std::function<void()>& helper,
           const std::function<void(std::size_t)>& caller) {
    std::unique_lock run_lock(run_mutex_, std::try_to_lock);
    const std::size_t helpers = run_lock ? grow_to(wanted) : 0;
    if (helpers > 0) {
      {
        const std::lock_guard lock(mutex_);
        job_ = &helper;
        unclaimed_ = helpers;
        ++run_;
      }
      run_begun_.notify_all();
    }
    std::exception_ptr failure;
    try {
      caller(helpers);
    } catch (...) {
      failure = std::current_exception();
    }
    if (helpers > 0) {
      std::unique_lock lock(mutex_);
      unclaimed_ = 0;  // a thread that has not begun has nothing left to help with
      helpers_done_.wait(lock, [&] { return running_ == 0; });
      job_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  // Starts threads until the pool has `wanted` (or no more can start); how many it has.
  std::size_t grow_to(std::size_t wanted) {
    while (threads_ < wanted) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++threads_;
    }
    return std::min(wanted, threads_);
  }

  void serve() {
    std::unique_lock lock(mutex_);
    std::uint64_t served = 0;  // the last run this thread helped with, once each
    for (;;) {
      run_begun_.wait(lock, [&] { return unclaimed_ > 0 && run_ != served; });
      served = run_;
      --unclaimed_;
      ++running_;
      const std::function<void()>& job = *job_;
      lock.unlock();
      job();
      lock.lock();
      if (--running_ == 0) helpers_done_.notify_one();
    }
  }

  std::mutex run_mutex_;  // held by the run that has the threads
  std::mutex mutex_;
  std::condition_variable run_begun_;     // kept threads wait here for a run
  std::condition_variable helpers_done_;  // the caller waits here for its helpers
  const std::function<void()>* job_ = nullptr;
  std::uint64_t run_ = 0;      // counts the runs
  std::size_t unclaimed_ = 0;  // threads the run still lets begin
  std::size_t running_ = 0;    // threads inside the run's job
  std::size_t threads_ = 0;    // threads started (only the run holding run_mutex_ changes it)
};

}  // namespace

void run_with_helpers(std::size_t wanted, const std::function<void()>& helper,
                      const std::function<void(std::size_t helpers)>& caller) {
  // Kept for the whole process, and its threads with it: they wait for work until the process
  // ends, so nothing is destroyed under them at exit.
  static auto* pool = new HelperPool();
  pool->run(wanted, helper, caller);
}

}  // namespace lorvane
