// A live progress line on standard error for unattended runs: files done in the batch and of
// the waiting count, the rate and the elapsed time. Shown only without a window and when
// standard error is a terminal, so standard output keeps exactly its message lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace lorvane {

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool enabled() const { return enabled_; }
  void set_total(std::optional<std::int64_t> waiting) { total_ = waiting; }
  void batch_started(int rows);
  // One row of the batch is finished (done or not); `done` counts the run's finished files.
  void row_finished(int done);
  // The run's finished files counted from outside (the queue workers' run): sets them whole.
  void set_done(int done);

  // True when standard error is a terminal.
  static bool stderr_is_terminal();

 private:
  void draw(bool force);
  bool enabled_;
  std::optional<std::int64_t> total_;
  int batch_rows_ = 0;
  int batch_done_ = 0;
  int done_ = 0;
  int batches_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_draw_;
  bool drawn_ = false;
};

}  // namespace lorvane
