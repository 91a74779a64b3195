// The statement on the target database through which the SQL output runs: each table's
// prepared INSERT with all its rows bound at once, DELETE and UPDATE texts, and the
// transaction that keeps one document whole. The database jobs implement it over the ODBC port;
// tests use a recorder.
#pragma once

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
  // One document's statements run between begin() and commit(); rollback() undoes them.
  virtual void begin() {}
  virtual void commit() {}
  virtual void rollback() {}
};

}  // namespace lorvane
