// Runs generated SQL in a real database through its command-line client, so that text that only
// looks right is caught: the target tables are created from flat-data (column types from the
// first value that is not none, a UNIQUE constraint on each table's rule), then the fixture's
// seed, the generated text and the fixture's check queries run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/session.h"
#include "output/flat_data.h"
#include "output/sql_text.h"
#include "output/uniqueness_rules.h"
#include "output/update_step.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

enum class Dialect { SQLite, PostgreSQL };

struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

inline std::string column_type(const Value& v, Dialect dialect) {
  switch (v.kind()) {
    case Kind::Integer:
      return "INTEGER";
    case Kind::Float:
      return dialect == Dialect::SQLite ? "REAL" : "DOUBLE PRECISION";
    case Kind::Logic:
      return "BOOLEAN";
    case Kind::Date:
      return v.as_date().has_time ? "TIMESTAMP" : "DATE";
    default:
      return "TEXT";
  }
}

inline std::string create_table_sql(const std::string& name,
                                    const std::vector<std::string>& columns,
                                    const std::vector<Value>& rows,
                                    const std::optional<std::vector<std::string>>& rule,
                                    Dialect dialect) {
  std::string sql = "CREATE TABLE " + sql_table_name(name) + " (";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Value sample;
    for (const auto& row : rows) {
      if (row.is_block() && c < row.as_block().size() && !row.as_block().values()[c].is_none()) {
        sample = row.as_block().values()[c];
        break;
      }
    }
    sql += (c ? ", " : "") + sql_column_name(columns[c]) + " " + column_type(sample, dialect);
  }
  if (rule && !rule->empty()) sql += ", UNIQUE " + sql_column_list(*rule);
  return sql + ");\n";
}

// The target tables of the document in session (after make_data_flat built flat-data).
inline std::string create_tables_script(const Session& session, Dialect dialect) {
  std::string script;
  for (const FlatTable& t : flat_tables(session.flat_data)) {
    script += create_table_sql(t.name, t.columns, *t.rows, table_uniqueness_rule(session, t.name),
                               dialect);
  }
  // An update template writes into the table its tag names, with the root's columns.
  const auto tag = template_tag(session);
  if (tag && contains_ignoring_case(*tag, "update_")) {
    const std::string table = tag->substr(tag->find('_') + 1);
    const auto root = flat_tables(session.flat_data);
    if (!root.empty()) {
      script += create_table_sql(table, root.front().columns, *root.front().rows,
                                 table_uniqueness_rule(session, table), dialect);
    }
  }
  return script;
}

// One database for one test: an SQLite file, or a fresh PostgreSQL schema.
class TestDatabase {
 public:
  explicit TestDatabase(Dialect dialect) : dialect_(dialect) {
    if (dialect_ == Dialect::PostgreSQL) {
      schema_ = "lorvane_out_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++);
      const auto r = psql("-c 'CREATE SCHEMA " + schema_ + "'", false);
      EXPECT_EQ(r.status, 0) << r.output;
    }
  }
  ~TestDatabase() {
    if (dialect_ == Dialect::PostgreSQL) psql("-c 'DROP SCHEMA " + schema_ + " CASCADE'", false);
  }

  static bool postgres_available() { return std::getenv("LORVANE_PG_PORT") != nullptr; }

  // Runs a script; the first error stops it and is returned in the output.
  CommandResult run_script(const std::string& script) {
    const auto file = dir_ / ("script" + std::to_string(scripts_++) + ".sql");
    write_text(file, dialect_ == Dialect::PostgreSQL
                         ? "SET search_path TO " + schema_ + ";\n" + script
                         : script);
    if (dialect_ == Dialect::SQLite) {
      return run_command("sqlite3 -bail " + (dir_ / "db.sqlite").string() + " < " + file.string());
    }
    return psql("-f " + file.string(), true);
  }
  // The rows of a query, one line each, values separated by "|".
  std::string query(const std::string& sql) {
    const auto r = run_script(sql + "\n");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string out = r.output;
    if (dialect_ == Dialect::PostgreSQL) {
      // psql echoes the SET of the search path first.
      if (out.rfind("SET\n", 0) == 0) out.erase(0, 4);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  Dialect dialect_;
  TempDir dir_;
  std::string schema_;
  int scripts_ = 0;
  static int& counter() {
    static int n = 0;
    return n;
  }
  CommandResult psql(const std::string& args, bool tuples_only) {
    const char* port = std::getenv("LORVANE_PG_PORT");
    const char* user = std::getenv("LORVANE_PG_USER");
    const char* db = std::getenv("LORVANE_PG_DB");
    std::string command = std::string("psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p ") +
                          (port ? port : "5432") + " -U " + (user ? user : "postgres") + " -d " +
                          (db ? db : "postgres") + (tuples_only ? " -At " : " ") + args;
    return run_command(command);
  }
};

}  // namespace lorvane::testing
