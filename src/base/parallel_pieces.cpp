#include "base/parallel_pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "base/helper_threads.h"

namespace lorvane {
namespace {

// The first exception of several threads.
class FirstFailure {
 public:
  void keep(std::exception_ptr e) {
    const std::lock_guard lock(mutex_);
    if (!first_) first_ = std::move(e);
  }
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr first_;
};

}  // namespace

void for_each_piece(std::size_t pieces, unsigned threads,
                    const std::function<void(std::size_t piece)>& work) {
  const std::size_t helpers = std::min<std::size_t>(threads, pieces) - (pieces > 0 ? 1 : 0);
  if (threads <= 1 || helpers == 0) {
    for (std::size_t i = 0; i < pieces; ++i) work(i);
    return;
  }
  // Each thread takes the next piece nobody took, until none is left or a piece failed.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  FirstFailure failure;
  const auto run = [&] {
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= pieces) return;
        work(i);
      }
    } catch (...) {
      failure.keep(std::current_exception());
      failed.store(true, std::memory_order_relaxed);
    }
  };
  run_with_helpers(helpers, run, [&](std::size_t) { run(); });
  failure.rethrow();
}

std::size_t piece_slots(unsigned threads) {
  return 2 * std::size_t{std::max(1u, threads)};
}

void make_pieces_in_order(std::size_t pieces, unsigned threads,
                          const std::function<void(std::size_t piece, std::size_t slot)>& make,
                          const std::function<void(std::size_t piece, std::size_t slot)>& take) {
  const std::size_t slots = piece_slots(threads);
  const std::size_t makers = std::min<std::size_t>(threads, pieces);
  const auto make_and_take_alone = [&] {
    for (std::size_t i = 0; i < pieces; ++i) {
      make(i, i % slots);
      take(i, i % slots);
    }
  };
  if (makers <= 1) {
    make_and_take_alone();
    return;
  }

  // Piece i is made into slot i % slots; a maker may start it only once piece i - slots was
  // taken, so the slot is free.
  std::vector<char> made(slots, 0);
  std::mutex mutex;
  // A wake-up costs much (more so in a virtual machine), so each goes only to a thread that
  // waits for it: the caller for the piece it takes next, one maker for a freed slot.
  std::condition_variable piece_made;   // the caller waits here
  std::condition_variable piece_taken;  // makers wait here
  std::size_t next = 0;                 // the next piece a maker starts
  std::size_t taken = 0;                // pieces taken so far
  std::size_t makers_waiting = 0;
  bool caller_waiting = false;
  bool stopping = false;  // a make or a take failed, or all were taken
  FirstFailure failure;

  const auto maker = [&] {
    std::unique_lock lock(mutex);
    while (true) {
      if (!(stopping || next >= pieces || next < taken + slots)) {
        ++makers_waiting;
        piece_taken.wait(lock, [&] { return stopping || next >= pieces || next < taken + slots; });
        --makers_waiting;
      }
      if (stopping || next >= pieces) return;
      const std::size_t i = next++;
      lock.unlock();
      try {
        make(i, i % slots);
      } catch (...) {
        failure.keep(std::current_exception());
        lock.lock();
        stopping = true;
        piece_made.notify_all();
        piece_taken.notify_all();
        return;
      }
      lock.lock();
      made[i % slots] = 1;
      if (caller_waiting && i == taken) piece_made.notify_one();
    }
  };

  const auto take_in_order = [&](std::size_t helpers) {
    if (helpers == 0) {
      make_and_take_alone();
      return;
    }
    try {
      for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t slot = i % slots;
        {
          std::unique_lock lock(mutex);
          if (!(stopping || made[slot])) {
            caller_waiting = true;
            piece_made.wait(lock, [&] { return stopping || made[slot]; });
            caller_waiting = false;
          }
          if (!made[slot]) break;  // a maker failed
        }
        take(i, slot);
        bool wake_maker = false;
        {
          const std::lock_guard lock(mutex);
          made[slot] = 0;
          ++taken;
          wake_maker = makers_waiting > 0;
        }
        if (wake_maker) piece_taken.notify_one();
      }
    } catch (...) {
      failure.keep(std::current_exception());
    }
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    piece_taken.notify_all();
  };
  run_with_helpers(makers, maker, take_in_order);
  failure.rethrow();
}

}  // namespace lorvane
