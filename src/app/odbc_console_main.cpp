// lorvane-odbc: a small SQL console over the ODBC port.
//   lorvane-odbc drivers | sources
//   lorvane-odbc CONNECTION-STRING --query
//   lorvane-odbc CONNECTION-STRING REQUEST...
// A REQUEST that begins with "[" is read as a notation block (SQL text and parameter rows, or a
// catalog request); any other text is SQL. Each result is written in the notation on one line;
// a result of column names is followed by the rows, one per line. A failure prints one line
// "error: category id arguments" and exits 1; a usage error exits 2.
#include <iostream>
#include <string>
#include <vector>

#include "odbc/environment.h"
#include "odbc/port.h"
#include "store/notation.h"

namespace {

using lorvane::Value;
namespace odbc = lorvane::odbc;

constexpr const char* kUsage =
    "usage: lorvane-odbc drivers | sources | CONNECTION-STRING --query | CONNECTION-STRING "
    "REQUEST...";

// One value on one line: line-break marks are for multi-line listings only.
std::string one_line(Value v) {
  v.set_new_line(false);
  if (v.is_block()) {
    std::vector<Value> items = v.as_block().values();
    for (auto& item : items) item.set_new_line(false);
    v = Value::block(std::move(items));
  }
  return lorvane::write(v);
}

Value request_of(const std::string& text) {
  if (text.empty() || text.front() != '[') return Value::string(text);
  auto result = lorvane::read(text);
  if (!result.ok()) lorvane::raise("bad request: " + result.error->text());
  return result.value;
}

int run(const std::vector<std::string>& args) {
  odbc::PortKind kind;
  auto& env = *kind.environment();
  if (args.size() == 1 && args[0] == "drivers") {
    std::cout << lorvane::write(odbc::get_drivers(env)) << '\n';
    return 0;
  }
  if (args.size() == 1 && args[0] == "sources") {
    std::cout << lorvane::write(odbc::get_sources(env)) << '\n';
    return 0;
  }
  if (args.size() < 2) {
    std::cout << kUsage << '\n';
    return 2;
  }
  auto conn = kind.make_port(odbc::PortSpec::from_target(args[0]));
  conn->open();
  if (args.size() == 2 && args[1] == "--query") {
    std::cout << lorvane::write(conn->query()) << '\n';
    conn->close();
    return 0;
  }
  auto stmt = conn->open();
  for (std::size_t i = 1; i < args.size(); ++i) {
    Value result = stmt->insert(request_of(args[i]));
    std::cout << one_line(result) << '\n';
    if (result.is_block()) {
      const Value rows = stmt->copy();
      for (const auto& row : rows.as_block().values()) std::cout << one_line(row) << '\n';
    }
    std::cout.flush();
  }
  conn->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cout << kUsage << '\n';
    return 2;
  }
  try {
    return run(args);
  } catch (const lorvane::Error& e) {
    std::cout << "error: " << e.value().message() << '\n';
    return 1;
  }
}
