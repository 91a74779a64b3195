// The database jobs' connections over the ODBC port of the ODBC client library.
#pragma once

#include "jobs/sql_port.h"

namespace lorvane {

// Opens a connection port of kind odbc whose target is the connection string.
SqlConnector odbc_connector();

}  // namespace lorvane
