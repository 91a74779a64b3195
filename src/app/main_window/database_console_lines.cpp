/*
 * Replaces the buffer of std::cout with a Tee that passes output on to the previous buffer and
 * collects it into lines. The previous buffer has to outlive the object, and nested objects must
 * end in reverse order, since each puts back the buffer it found.
 */
#include "app/main_window/database_console_lines.h"

#include <iostream>

namespace lorvane {

class ConsoleLines::Tee : public std::streambuf {
 public:
  Tee(std::streambuf* out, std::function<void(const std::string&)> on_line)
      : out_(out), on_line_(std::move(on_line)) {}
  ~Tee() override {
    // Text after the last line feed is still handed over, as a line of its own.
    if (!line_.empty()) on_line_(line_);
  }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    take(static_cast<char>(c));
    return out_->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) take(s[i]);
    return out_->sputn(s, n);
  }
  int sync() override { return out_->pubsync(); }

 private:
  void take(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    std::string line;
    // line_ is empty before the callback runs, so anything the callback itself prints starts a new
    // line.
    line.swap(line_);
    on_line_(line);
  }
  std::streambuf* out_;
  std::function<void(const std::string&)> on_line_;
  std::string line_;
};

ConsoleLines::ConsoleLines(std::function<void(const std::string&)> on_line)
    : tee_(std::make_unique<Tee>(std::cout.rdbuf(), std::move(on_line))) {
  previous_ = std::cout.rdbuf(tee_.get());
}

ConsoleLines::~ConsoleLines() {
  std::cout.flush();
  // Must happen before tee_ is destroyed, or std::cout would keep pointing at a dead buffer.
  std::cout.rdbuf(previous_);
}

}  // namespace lorvane
