/*
 * Builds an ODBC connection string for a PostgreSQL server on this machine from environment
 * variables.
 */
#include "support/test_databases.h"

#include <cstdlib>

namespace lorvane::testing {

std::string postgres_connection_string(const std::string& options) {
  const char* port = std::getenv("LORVANE_PG_PORT");
  if (port == nullptr || *port == '\0') return {};
  const char* user = std::getenv("LORVANE_PG_USER");
  const char* db = std::getenv("LORVANE_PG_DB");
  // `options` is appended as it stands, so it must bring its own leading semicolon.
  return std::string("driver={PostgreSQL Unicode};server=127.0.0.1;port=") + port +
         ";database=" + (db ? db : "lorvane_test") + ";uid=" + (user ? user : "postgres") +
         ";pwd=;CommLog=0" + options;
}

}  // namespace lorvane::testing
