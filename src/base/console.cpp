/*
 * Messages go to a borrowed stream, which must outlive the console.
 */
#include "base/console.h"

#include <iostream>

namespace lorvane {

Console::Console() : out_(&std::cout) {}
Console::Console(std::ostream& out) : out_(&out) {}

void Console::line(std::string_view text) {
  *out_ << text << '\n';
  out_->flush();
}

void Console::line(std::string_view label, std::string_view value) {
  *out_ << label << ' ' << value << '\n';
  out_->flush();
}

void Console::error(std::string_view message) {
  // "[WARNING] low" stays as it is, while "disk full" becomes "[ERROR] disk full".
  if (message.starts_with("[")) {
    line(message);
  } else {
    line("[ERROR]", message);
  }
}

}  // namespace lorvane
