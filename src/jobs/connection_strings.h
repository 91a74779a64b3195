// ODBC connection strings built from the configuration, one per database role. The values come
// from "config.txt"; each driver's own quoting rules are followed so that no value can add an
// attribute to the string (the SQLite driver enables extension loading, so an injected attribute
// could load code).
#pragma once

#include <string>

#include "base/error.h"
#include "store/config.h"

namespace lorvane {

enum class DatabaseRole { Source, Target };

// A connection string, or the error whose message is the console line that explains why none
// could be built (no connection is attempted then).
using ConnectionStringResult = Result<std::string>;

// "driver={NAME};database=PATH;". Refuses empty settings, a missing file and values that hold
// ";", "{" or "}" (the SQLite driver has no quoting).
ConnectionStringResult sqlite_connection_string(const Config& config, DatabaseRole role);
// "driver={D};server=S;port=P;database=N;uid=U;pwd={W}" with every "}" of the password doubled.
// Refuses empty settings and ";", "{" or "}" in the other values (the driver unquotes only the
// password).
ConnectionStringResult postgresql_connection_string(const Config& config);

}  // namespace lorvane
