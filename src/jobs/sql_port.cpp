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

}  // namespace lorvane
