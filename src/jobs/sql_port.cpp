#include "jobs/sql_port.h"

namespace lorvane {

bool is_connection_lost(const Error& error) {
  const ErrorValue& e = error.value();
  // 08xxx: connection exceptions; 57P01..57P03: the server was shut down, crashed or is
  // starting up again.
  return e.has_sqlstate_class("08") || e.has_sqlstate("57P01") || e.has_sqlstate("57P02") ||
         e.has_sqlstate("57P03");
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
