/*
 * Turns failures of the ODBC library into exceptions that carry both readable text and the
 * original values. Raising an error forms each argument as text for the base class and, for
 * `bad-bad`, pulls the SQLSTATEs out of the flat diagnostics block in the second argument. The
 * same block can later be read back as records, because the error keeps its arguments.
 */
#include "odbc/errors.h"

#include <fmt/format.h>

namespace lorvane::odbc {

std::vector<Diagnostic> diagnostics_of(const Value& errors_block) {
  std::vector<Diagnostic> result;
  if (!errors_block.is_block()) return result;
  const auto& values = errors_block.as_block().values();
  // An incomplete group at the end is ignored: 7 values give 2 records. A field of an unexpected
  // kind keeps its default.
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
    Diagnostic d;
    if (values[i].is_string()) d.sqlstate = values[i].as_string();
    if (values[i + 1].is_integer()) d.native = values[i + 1].as_integer();
    if (values[i + 2].is_string()) d.message = values[i + 2].as_string();
    result.push_back(std::move(d));
  }
  return result;
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return "none";
    case Kind::Logic:
      return v.as_logic() ? "true" : "false";
    case Kind::Integer:
      return std::to_string(v.as_integer());
    case Kind::Float:
      return fmt::format("{}", v.as_float());
    case Kind::String: {
      std::string text = "\"";
      for (char c : v.as_string()) {
        // The caret is the escape sign, so it has to be escaped too: a"b becomes "a^"b" and a^b
        // becomes "a^^b".
        if (c == '"')
          text += "^\"";
        else if (c == '^')
          text += "^^";
        else if (c == '\n')
          text += "^/";
        else
          text += c;
      }
      return text + "\"";
    }
    case Kind::Word:
      return v.spelling();
    case Kind::SetWord:
      return v.spelling() + ":";
    case Kind::Block: {
      std::string text = "[";
      bool first = true;
      for (const auto& e : v.as_block().values()) {
        if (!first) text += ' ';
        text += describe(e);
        first = false;
      }
      return text + "]";
    }
    case Kind::Object:
      return v.as_object() ? v.as_object()->form() : "none";
    case Kind::Binary:
      // Only the size is shown, as in #{5 bytes}, which keeps long data out of messages.
      return fmt::format("#{{{} bytes}}", v.as_binary().size());
    default:
      return std::string(kind_name(v.kind()));
  }
}

namespace {
std::vector<std::string> texts_of(const std::vector<Value>& args) {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const auto& a : args) texts.push_back(describe(a));
  return texts;
}

// The SQLSTATEs of a `bad-bad` error's diagnostic records (its second argument).
std::vector<std::string> sqlstates_of(ErrorId id, const std::vector<Value>& args) {
  std::vector<std::string> states;
  if (id != ErrorId::BadBad || args.size() < 2) return states;
  for (auto& d : diagnostics_of(args[1])) states.push_back(std::move(d.sqlstate));
  return states;
}
}  // namespace

// The base class is initialised before `args_`, so both helpers read `args` before it is moved
// from.
OdbcError::OdbcError(ErrorId id, std::vector<Value> args)
    : Error(library_error(id, texts_of(args), sqlstates_of(id, args))), args_(std::move(args)) {}

void raise_odbc(ErrorId id, std::vector<Value> args) {
  throw OdbcError(id, std::move(args));
}

}  // namespace lorvane::odbc
