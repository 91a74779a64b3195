/*
 * Maps each ErrorId to its words and builds, prints and throws the error values that carry it. One
 * constant table, indexed directly by the enum's number, serves the lookups, and a compile-time
 * check keeps table and enum in step. The make_error forms and library_error only fill in an
 * ErrorValue; message() turns one into text, and raise wraps one in an Error, whose what() text is
 * formed at that moment.
 */
#include "base/error.h"

#include <algorithm>
#include <array>

namespace lorvane {
namespace {

struct ErrorWords {
  ErrorId id;
  std::string_view category;
  std::string_view word;
  std::string_view text;  // the documented text of an application failure, if it has one
};

constexpr std::array kErrors{
    ErrorWords{ErrorId::Failure, "user", "message", ""},
    ErrorWords{ErrorId::FileNotFound, "user", "message", "File-Not-Found"},
    ErrorWords{ErrorId::DataIsEmpty, "user", "message", "Error-Data-Is-Empty"},
    ErrorWords{ErrorId::NoDbConnection, "user", "message", "No-DB-Connection"},
    ErrorWords{ErrorId::TargetNotConnected, "user", "message", "Connection to DB not opened"},
    ErrorWords{ErrorId::EmptyNosqlCredentials, "user", "message", "Empty-NoSQL-credentials"},
    ErrorWords{ErrorId::UpdateNoDataInRoot, "user", "message",
               "Error-Generation-Update-Statement. No-Data-In-Root"},
    ErrorWords{ErrorId::WrongTagFormat, "user", "message", "Wrong-Tag-Format"},
    ErrorWords{ErrorId::NoDbUniqKeyConstraints, "user", "message", "No-DB-Uniq-Key-Constraints"},
    ErrorWords{ErrorId::ProjectNotOpen, "user", "message", "No project is open"},
    ErrorWords{ErrorId::UnknownTags, "user", "message", "unknown-tags"},
    ErrorWords{ErrorId::ParsingStopped, "user", "message", "Parsing was stopped!"},
    ErrorWords{ErrorId::BadBad, "script", "bad-bad", ""},
    ErrorWords{ErrorId::BadRefines, "script", "bad-refines", ""},
    ErrorWords{ErrorId::ExpectArg, "script", "expect-arg", ""},
    ErrorWords{ErrorId::ExpectType, "script", "expect-type", ""},
    ErrorWords{ErrorId::ExpectVal, "script", "expect-val", ""},
    ErrorWords{ErrorId::InvalidArg, "script", "invalid-arg", ""},
    ErrorWords{ErrorId::InvalidPath, "script", "invalid-path", ""},
    ErrorWords{ErrorId::LockedWord, "script", "locked-word", ""},
    ErrorWords{ErrorId::NotSameType, "script", "not-same-type", ""},
    ErrorWords{ErrorId::CannotClose, "access", "cannot-close", ""},
    ErrorWords{ErrorId::NoPortAction, "access", "no-port-action", ""},
    ErrorWords{ErrorId::NotOpen, "access", "not-open", ""},
    ErrorWords{ErrorId::LimitHit, "internal", "limit-hit", ""},
    ErrorWords{ErrorId::NoMemory, "internal", "no-memory", ""},
    ErrorWords{ErrorId::NotDone, "internal", "not-done", ""},
};

// Compares each row's id with its position: FileNotFound has the value 1, so it must be row 1. A
// row swapped, doubled or left out in the middle stops the build.
constexpr bool lists_every_id_in_order() {
  for (std::size_t i = 0; i < kErrors.size(); ++i) {
    if (static_cast<std::size_t>(kErrors[i].id) != i) return false;
  }
  // The loop alone would pass a table that lacks its last rows. NotDone is 26, so 27 rows are
  // needed; an id added after NotDone must take its place here, or its missing row goes unnoticed.
  return static_cast<std::size_t>(ErrorId::NotDone) + 1 == kErrors.size();
}
static_assert(lists_every_id_in_order(), "kErrors lists each ErrorId once, in enum order");

// The id serves as an index without a range check, so it must be a declared enumerator.
const ErrorWords& words_of(ErrorId id) {
  return kErrors[static_cast<std::size_t>(id)];
}

bool is_application_failure(ErrorId id) {
  return words_of(id).category == "user";
}

}  // namespace

std::string_view category_word(ErrorId id) {
  return words_of(id).category;
}
std::string_view id_word(ErrorId id) {
  return words_of(id).word;
}

std::string ErrorValue::message() const {
  // A lone argument of a "user" error is the whole text. Otherwise the words come first:
  // InvalidArg with "x" gives "script invalid-arg x".
  if (is_application_failure(id) && args.size() == 1) return args[0];
  std::string text = std::string(category_word(id)) + " " + std::string(id_word(id));
  for (const auto& a : args) text += " " + a;
  return text;
}

bool ErrorValue::has_sqlstate(std::string_view code) const {
  return std::find(sqlstates.begin(), sqlstates.end(), code) != sqlstates.end();
}

// Compares only the start, so "08" matches "08001"; without any SQLSTATE the answer is false.
bool ErrorValue::has_sqlstate_class(std::string_view code_class) const {
  return std::any_of(sqlstates.begin(), sqlstates.end(),
                     [code_class](const std::string& s) { return s.starts_with(code_class); });
}

ErrorValue make_error(std::string message) {
  return ErrorValue{ErrorId::Failure, {std::move(message)}, {}};
}

// Meant for ids whose row has a text; for the others the one argument is an empty string.
ErrorValue make_error(ErrorId id) {
  return ErrorValue{id, {std::string(words_of(id).text)}, {}};
}

ErrorValue make_error(ErrorId id, std::string message) {
  return ErrorValue{id, {std::move(message)}, {}};
}

ErrorValue library_error(ErrorId id, std::vector<std::string> args,
                         std::vector<std::string> sqlstates) {
  return ErrorValue{id, std::move(args), std::move(sqlstates)};
}

// The base is initialised before value_, so message() reads the value before it is moved away.
Error::Error(ErrorValue value) : std::runtime_error(value.message()), value_(std::move(value)) {}

void raise(std::string message) {
  throw Error(make_error(std::move(message)));
}
void raise(ErrorValue value) {
  throw Error(std::move(value));
}

}  // namespace lorvane
