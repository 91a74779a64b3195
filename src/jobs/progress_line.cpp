/*
 * Redraws one status line in place on standard error: counter updates go through draw(), which
 * limits unforced redraws by time, and the destructor draws the final counts and ends the line.
 */
#include "jobs/progress_line.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cstdio>

namespace lorvane {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), started_(std::chrono::steady_clock::now()), last_draw_(started_) {}

ProgressLine::~ProgressLine() {
  // With nothing drawn there is no open line to end, so no stray newline is written.
  if (!enabled_ || !drawn_) return;
  try {
    draw(true);
  } catch (...) {
    // The last redraw is cosmetic: a failure to format it must not end the program.
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool ProgressLine::stderr_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

void ProgressLine::batch_started(int rows) {
  ++batches_;
  batch_rows_ = rows;
  batch_done_ = 0;
  draw(true);
}

void ProgressLine::row_finished(int done) {
  ++batch_done_;
  done_ = done;
  // The batch's last row is drawn even within the redraw interval, so the line doesn't rest on an
  // older count.
  draw(batch_done_ == batch_rows_);
}

void ProgressLine::set_done(int done) {
  batch_done_ = done;
  done_ = done;
  draw(false);
}

void ProgressLine::draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const double rate = seconds > 0 ? done_ / seconds : 0.0;
  const long elapsed = static_cast<long>(seconds);
  const std::string of_total = total_ ? fmt::format(" of {}", *total_) : std::string();
  // The carriage return and erase sequence leave no remains of a longer line; 3725 elapsed seconds
  // print as 01:02:05.
  fmt::print(stderr,
             "\r\x1b[Kbatch {}: {}/{}  files done: {}{}  {:.1f} files/s  elapsed {:02}:{:02}:{:02}",
             batches_, batch_done_, batch_rows_, done_, of_total, rate, elapsed / 3600,
             elapsed / 60 % 60, elapsed % 60);
  std::fflush(stderr);
}

}  // namespace lorvane
