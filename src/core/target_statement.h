// The statement on the target database through which the SQL output runs: each table's
// prepared INSERT with all its rows bound at once, DELETE and UPDATE texts, and the
// transaction that keeps one document whole. The database jobs implement it over the ODBC port;
// tests use a recorder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/value.h"

namespace lorvane {

class TargetStatement {
 public:
  virtual ~TargetStatement() = default;
  // Runs a statement without parameters. Raises lorvane::Error when the database refuses.
  virtual void execute(const std::string& sql) = 0;
  // Prepares the text once and runs it for all rows (each a block of values in placeholder
  // order). Raises lorvane::Error when the database refuses.
  virtual void execute_prepared(const std::string& sql, const std::vector<Value>& rows) = 0;
  // How many rows of a table with `columns` columns one INSERT should carry in its VALUES list.
  // 1 sends every row as a parameter array to a one-row statement; a target whose driver
  // prepares each bound row anew does better with many rows per statement.
  virtual std::size_t rows_per_insert(std::size_t columns) const {
    (void)columns;
    return 1;
  }
  // Whether an upsert whose VALUES list holds one conflict key twice is refused, where the rows
  // of a parameter array would simply apply one after another.
  virtual bool upsert_refuses_repeated_keys() const { return false; }
  // One document's statements run between begin() and commit(); rollback() undoes them.
  virtual void begin() {}
  virtual void commit() {}
  virtual void rollback() {}
};

}  // namespace lorvane
