// Connecting to the source and target databases named by the configuration, and the connection
// status text of the main window.
#pragma once

#include <string>

#include "core/session.h"
#include "jobs/sql_port.h"

namespace lorvane {

// dbconnect through the given connector (the ODBC port by default, see database_jobs.h).
void dbconnect(Session& session, const SqlConnector& connect);

// The status text: "source KIND: ✅" LF "target KIND: ❌" (no flag for a NoSQL target).
std::string db_connection_status_text(const Session& session);
// show-in-ui-db-connection-status: the text into the main window's message line.
void show_in_ui_db_connection_status(Session& session);

}  // namespace lorvane
