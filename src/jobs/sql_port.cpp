#include "jobs/sql_port.h"

#include "odbc/errors.h"

namespace lorvane {

bool is_connection_lost(const Error& error) {
  const auto* odbc_error = dynamic_cast<const odbc::OdbcError*>(&error);
  if (odbc_error == nullptr) return false;
  for (const auto& d : odbc_error->diagnostics()) {
    // 08xxx: connection exceptions; 57P01..57P03: the server was shut down, crashed or is
    // starting up again.
    if (d.sqlstate.starts_with("08") || d.sqlstate == "57P01" || d.sqlstate == "57P02" ||
        d.sqlstate == "57P03") {
      return true;
    }
  }
  return false;
}

void end_transaction_and_autocommit(SqlConnection& connection, bool commit) {
  try {
    connection.end_transaction(commit);
  } catch (...) {
    try {
      connection.end_transaction(false);
      connection.set_autocommit(true);
    } catch (...) {
      // The first failure is the one the caller must see; it is rethrown below.
    }
    throw;
  }
  connection.set_autocommit(true);
}

}  // namespace lorvane
