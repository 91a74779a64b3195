// What the database jobs need of a database: a connection that opens statements and ends
// transactions, and a statement that runs SQL text (alone or with rows of parameters) and copies
// the rows of its result. The ODBC port implements it (odbc_sql_port.h); tests may substitute a
// connector that injects failures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "output/statement_errors.h"
#include "store/value.h"

namespace lorvane {

class SqlStatement {
 public:
  virtual ~SqlStatement() = default;
  // Runs the text; with rows, prepares it once and binds all rows (each a block of values in
  // placeholder order). Raises lorvane::Error when the database refuses.
  virtual void run(const std::string& sql, const std::vector<Value>& rows = {}) = 0;
  // All remaining rows of the last result, each a block of column values (NULL as none).
  virtual std::vector<Value> copy() = 0;
  virtual void set_timeout(int seconds) = 0;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual std::shared_ptr<SqlStatement> open_statement() = 0;
  virtual void set_autocommit(bool on) = 0;
  // Commits (true) or rolls back (false) the open transaction.
  virtual void end_transaction(bool commit) = 0;
};

// Commits (true) or rolls back (false) the open transaction and turns autocommit back on, also
// when ending the transaction fails (it is then rolled back if it can be), so that a later
// statement does not run inside a transaction nobody ends. A failure to end it is rethrown.
void end_transaction_and_autocommit(SqlConnection& connection, bool commit);

// Opens a connection from a connection string; raises lorvane::Error when the driver refuses
// (the error's second argument holds the diagnostic records).
using SqlConnector = std::function<std::shared_ptr<SqlConnection>(const std::string&)>;

// diagnostics_text (the diagnostic records of a database error, or its message) is in
// output/statement_errors.h.

// True when a raised database error says the connection itself was lost (SQLSTATE class 08,
// or the server shutting down or restarting): the statement or commit may or may not have
// taken effect, and the connection is of no further use.
bool is_connection_lost(const Error& error);

}  // namespace lorvane
