#include "odbc/errors.h"

#include <fmt/format.h>

namespace lorvane::odbc {

std::vector<Diagnostic> diagnostics_of(const Value& errors_block) {
  std::vector<Diagnostic> result;
  if (!errors_block.is_block()) return result;
  const auto& values = errors_block.as_block().values;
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
      for (const auto& e : v.as_block().values) {
        if (!first) text += ' ';
        text += describe(e);
        first = false;
      }
      return text + "]";
    }
    case Kind::Object:
      return v.as_object() ? v.as_object()->form() : "none";
    case Kind::Binary:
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
}  // namespace

OdbcError::OdbcError(std::string category, std::string id, std::vector<Value> args)
    : Error(make_error(std::move(category), std::move(id), texts_of(args))),
      args_(std::move(args)) {}

void raise_odbc(std::string category, std::string id, std::vector<Value> args) {
  throw OdbcError(std::move(category), std::move(id), std::move(args));
}

}  // namespace lorvane::odbc
