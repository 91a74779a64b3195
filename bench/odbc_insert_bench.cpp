// The ODBC library's bulk path: inserts N rows of five columns into one table through a single
// array-bound execute, then fetches them back with the default window, and prints rows per
// second for both. With --tsv FILE it also writes the same rows as tab-separated text, so that
// bench/odbc_insert.sh can time psql's \copy of them beside it.
//
// Usage: odbc_insert_bench CONNECTION-STRING TABLE [ROWS] [--tsv FILE]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "odbc/port.h"

namespace {

using lorvane::Value;
namespace odbc = lorvane::odbc;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each field wraps on its own cycle, and the day stays within 1 to 28, so the date is valid in
// every month, February included. For i = 30 the result is 2005-07-03.
lorvane::Date day_of(int i) {
  lorvane::Date d;
  d.year = 2000 + i % 25;
  d.month = static_cast<std::uint8_t>(1 + i % 12);
  d.day = static_cast<std::uint8_t>(1 + i % 28);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: odbc_insert_bench CONNECTION-STRING TABLE [ROWS] [--tsv FILE]\n");
    return 2;
  }
  const std::string connection_string = argv[1];
  const std::string table = argv[2];
  int rows = 100000;
  std::string tsv;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tsv" && i + 1 < argc)
      tsv = argv[++i];
    else
      rows = std::stoi(a);
  }
  try {
    std::vector<Value> data;
    data.reserve(static_cast<std::size_t>(rows));
    std::ofstream out;
    if (!tsv.empty()) out.open(tsv);
    for (int i = 0; i < rows; ++i) {
      const std::string name = "name-" + std::to_string(i);
      // Every tenth row, starting with row 0, gets an empty note, which is turned into a null
      // below; row 3 gets "note 21".
      const std::string note = i % 10 == 0 ? std::string() : "note " + std::to_string(i * 7);
      const auto d = day_of(i);
      // The order of these values must follow the columns of the create table statement further
      // down, because the insert names no columns. An empty note is passed as a default Value()
      // rather than as an empty string.
      data.push_back(Value::block({Value::integer(i), Value::string(name), Value::number(i * 0.25),
                                   Value::date(d), note.empty() ? Value() : Value::string(note)}));
      if (out) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
        // In the text format of psql's \copy, \N marks a NULL; an empty field would load as an
        // empty string instead.
        out << i << '\t' << name << '\t' << i * 0.25 << '\t' << date << '\t'
            << (note.empty() ? "\\N" : note) << '\n';
      }
    }
    odbc::PortKind kind;
    auto conn = kind.make_port(odbc::PortSpec::from_target(connection_string));
    conn->open();
    auto stmt = conn->open();
    // A table of this name that already exists is dropped with its rows. The drop and the create
    // come before the clock starts, so neither counts towards the insert time.
    stmt->insert(Value::string("drop table if exists " + table));
    stmt->insert(Value::string(
        "create table " + table +
        " (id integer, name varchar(40), score double precision, day date, note varchar(40))"));
    conn->set_autocommit(false);
    auto start = std::chrono::steady_clock::now();
    // Each block in data is one row, its five values filling the five markers in order. The commit
    // is inside the timed span, so its cost lowers the insert rate.
    stmt->insert_sql(Value::string("insert into " + table + " values (?, ?, ?, ?, ?)"), data);
    conn->commit();
    const double insert_seconds = seconds_since(start);
    conn->set_autocommit(true);

    start = std::chrono::steady_clock::now();
    // The clock covers the select and the copying of its whole result, not the query alone.
    stmt->insert(Value::string("select id, name, score, day, note from " + table));
    const Value fetched = stmt->copy();
    const double fetch_seconds = seconds_since(start);
    const auto count = fetched.as_block().size();
    std::printf("insert_rows_per_second %.0f\n", rows / insert_seconds);
    std::printf("fetch_rows_per_second %.0f\n", static_cast<double>(count) / fetch_seconds);
    std::printf("rows %d fetched %zu insert_seconds %.3f fetch_seconds %.3f\n", rows, count,
                insert_seconds, fetch_seconds);
    conn->close();
    // The exit code is 0 only when as many rows come back as were inserted, so a script can reject
    // the speeds of an incomplete run.
    return count == static_cast<std::size_t>(rows) ? 0 : 1;
  } catch (const lorvane::Error& e) {
    std::fprintf(stderr, "error: %s\n", e.value().message().c_str());
    return 1;
  }
}
