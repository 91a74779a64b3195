// The test databases the services script starts (scripts/test-services).
#pragma once

#include <string>

namespace lorvane::testing {

// The ODBC connection string of the PostgreSQL test server, with `options` appended (such as
// ";BoolsAsChar=0"); empty when LORVANE_PG_PORT is unset (the services are not running).
std::string postgres_connection_string(const std::string& options = "");

}  // namespace lorvane::testing
