// Error values. Application operations documented to return an error value return an
// ErrorValue; the ODBC library and the HTTP layer raise lorvane::Error carrying one, and the
// application catches at its documented points.
//
// An ErrorValue names its condition by an ErrorId, never by its text: code that must tell one
// failure from another compares the id, or the SQLSTATEs a database gave, and the text is only
// printed and passed to alerts.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lorvane {

enum class ErrorId : std::uint8_t {
  // The application's own failures. Each is made from one message text: the documented text
  // of the condition, or for Failure the text that tells what went wrong.
  Failure,                 // a failure told by its own text (a file, a parse, a statement)
  FileNotFound,            // "File-Not-Found"
  DataIsEmpty,             // "Error-Data-Is-Empty"
  NoDbConnection,          // "No-DB-Connection": the source database is not connected
  TargetNotConnected,      // "Connection to DB not opened": no target connection for the SQL
  EmptyNosqlCredentials,   // "Empty-NoSQL-credentials"
  UpdateNoDataInRoot,      // "Error-Generation-Update-Statement. No-Data-In-Root"
  WrongTagFormat,          // "Wrong-Tag-Format"
  NoDbUniqKeyConstraints,  // "No-DB-Uniq-Key-Constraints"
  ProjectNotOpen,          // an operation that needs an open project
  UnknownTags,             // "unknown-tags": the queue run stopped at unknown tag chains
  ParsingStopped,          // "Parsing was stopped!": the queue run was stopped
  // Raised by the database library and the value tree. The message is the category and id
  // words followed by the arguments.
  BadBad,        // script bad-bad: a failed ODBC call, with its diagnostic records
  BadRefines,    // script bad-refines
  ExpectArg,     // script expect-arg
  ExpectType,    // script expect-type
  ExpectVal,     // script expect-val
  InvalidArg,    // script invalid-arg
  InvalidPath,   // script invalid-path
  LockedWord,    // script locked-word
  NotSameType,   // script not-same-type
  CannotClose,   // access cannot-close
  NoPortAction,  // access no-port-action
  NotOpen,       // access not-open
  LimitHit,      // internal limit-hit
  NoMemory,      // internal no-memory
  NotDone,       // internal not-done
};

// The words an error is known by: "user" "message" for the application's own failures.
std::string_view category_word(ErrorId id);
std::string_view id_word(ErrorId id);

struct [[nodiscard]] ErrorValue {
  ErrorId id = ErrorId::Failure;
  // The application's failures: the one message text. Raised errors: up to three arguments,
  // already formed as text.
  std::vector<std::string> args;
  // The SQLSTATE of each diagnostic record a database gave with the error, in order; empty
  // when no database was involved.
  std::vector<std::string> sqlstates;

  // The message callers print and pass to alerts: the text of an application failure;
  // otherwise the category and id words and the arguments joined by blanks.
  std::string message() const;
  bool has_sqlstate(std::string_view code) const;
  // Whether a SQLSTATE begins with the two-character class (e.g. "08": connection exception).
  bool has_sqlstate_class(std::string_view code_class) const;
  friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

// An application failure told by its own text (ErrorId::Failure).
ErrorValue make_error(std::string message);
// An application failure with its documented text ("File-Not-Found", "No-DB-Connection", ...).
ErrorValue make_error(ErrorId id);
// An application failure whose text varies with the case.
ErrorValue make_error(ErrorId id, std::string message);
// An error raised by the database library or the value tree.
ErrorValue library_error(ErrorId id, std::vector<std::string> args,
                         std::vector<std::string> sqlstates = {});

// The result of an operation that returns nothing or an error value. A result nobody reads is
// a failure nobody reports: the compiler refuses to let one be dropped.
class [[nodiscard]] MaybeError : public std::optional<ErrorValue> {
 public:
  using std::optional<ErrorValue>::optional;
  using std::optional<ErrorValue>::operator=;
};

// A value, or the error that says why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}           // NOLINT(google-explicit-constructor)
  Result(ErrorValue error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return !error_; }
  // Only when ok().
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  // Only when not ok().
  const ErrorValue& error() const { return *error_; }

 private:
  std::optional<T> value_;
  MaybeError error_;
};

// Drops a result on purpose, where the operation has printed its failure itself and the caller
// goes on (or where the path cannot fail). The one way to leave a MaybeError unread.
inline void discard(const MaybeError& /*printed*/) {}

class Error : public std::runtime_error {
 public:
  explicit Error(ErrorValue value);
  const ErrorValue& value() const { return value_; }

 private:
  ErrorValue value_;
};

// Raises an application failure from one message text.
[[noreturn]] void raise(std::string message);
[[noreturn]] void raise(ErrorValue value);

}  // namespace lorvane
