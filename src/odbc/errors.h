// Errors of the ODBC library. Every failure is raised as an OdbcError: a lorvane::Error whose
// ErrorValue holds the id, the arguments formed as text and, for `bad-bad`, the SQLSTATE of
// each diagnostic record; it also keeps the arguments as values (the diagnostic records of
// `bad-bad` are its second argument).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "store/value.h"

namespace lorvane::odbc {

// One diagnostic record of a failed or informative ODBC call.
struct Diagnostic {
  std::string sqlstate;  // exactly 5 characters
  std::int32_t native = 0;
  std::string message;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// The diagnostics of an `errors` block (three values per record).
std::vector<Diagnostic> diagnostics_of(const Value& errors_block);

class OdbcError : public Error {
 public:
  OdbcError(ErrorId id, std::vector<Value> args);
  // The category and id words ("script", "bad-bad").
  std::string category() const { return std::string(category_word(value().id)); }
  std::string id() const { return std::string(id_word(value().id)); }
  // 1-based argument, none beyond the last.
  Value arg(std::size_t n) const { return n >= 1 && n <= args_.size() ? args_[n - 1] : Value(); }
  const std::vector<Value>& args() const { return args_; }
  // For `bad-bad`: the diagnostic records carried in the second argument.
  std::vector<Diagnostic> diagnostics() const { return diagnostics_of(arg(2)); }

 private:
  std::vector<Value> args_;
};

[[noreturn]] void raise_odbc(ErrorId id, std::vector<Value> args = {});

// Short plain text of a value for error messages (strings quoted, blocks bracketed).
std::string describe(const Value& v);

}  // namespace lorvane::odbc
