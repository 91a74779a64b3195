// While an object of this class lives, every line written to standard output (where the
// Console writes its messages) still goes there and is also handed to a callback, so a page
// can show what an operation printed: the run log of the Database page, the reason a save was
// refused. Lines reach the callback whole, without their line feed.
#pragma once

#include <functional>
#include <memory>
#include <streambuf>
#include <string>

namespace lorvane {

class ConsoleLines {
 public:
  explicit ConsoleLines(std::function<void(const std::string&)> on_line);
  ~ConsoleLines();
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;

 private:
  class Tee;
  std::unique_ptr<Tee> tee_;
  std::streambuf* previous_ = nullptr;
};

}  // namespace lorvane
