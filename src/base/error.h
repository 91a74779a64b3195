// Error values. Application operations documented to return an error value return an
// ErrorValue (category, id, up to three arguments); the ODBC library and the HTTP layer raise
// lorvane::Error carrying one, and the application catches at its documented points.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvane {

struct ErrorValue {
  std::string category;           // a word: "user", "script", "access", ...
  std::string id;                 // a word: "message", "bad-bad", ...
  std::vector<std::string> args;  // up to three arguments, already formed as text
  // The message callers print and pass to alerts. For an application error made from one
  // message text, the text itself; otherwise category, id and arguments joined by blanks.
  std::string message() const;
  friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

// An application error made from one message text, such as "File-Not-Found".
ErrorValue make_error(std::string message);
ErrorValue make_error(std::string category, std::string id, std::vector<std::string> args);

// The result of an operation that returns nothing or an error value.
using MaybeError = std::optional<ErrorValue>;

class Error : public std::runtime_error {
 public:
  explicit Error(ErrorValue value);
  const ErrorValue& value() const { return value_; }

 private:
  ErrorValue value_;
};

// Raises an application error from one message text.
[[noreturn]] void raise(std::string message);
[[noreturn]] void raise(ErrorValue value);

}  // namespace lorvane
