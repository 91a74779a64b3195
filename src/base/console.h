// Console output: every message is one line on standard output, flushed at once, so scripts
// that read the program's output see each line as it happens. Tests point it at a buffer.
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>
#include <string_view>

namespace lorvane {

class Console {
 public:
  Console();                            // writes to standard output
  explicit Console(std::ostream& out);  // writes to the given stream

  // One line: the text and a line feed.
  void line(std::string_view text);
  // A label followed by one blank and the value, as most messages are written.
  void line(std::string_view label, std::string_view value);
  // An error message as one line: "[ERROR] " and the message, unless the message is already a
  // console line with its own bracketed weight prefix.
  void error(std::string_view message);

 private:
  std::ostream* out_;
};

// A console that keeps what was written, for tests and previews.
class CapturedConsole {
 public:
  CapturedConsole() : console(buffer) {}
  std::string text() const { return buffer.str(); }
  void clear() { buffer.str({}); }
  std::ostringstream buffer;
  Console console;
};

}  // namespace lorvane
