/*
 * Binds the ODBC connector to the general dbconnect and hands the processing loop to the queue
 * workers, returning their error unchanged.
 */
#include "jobs/database_jobs.h"

#include "jobs/db_connect.h"
#include "jobs/odbc_sql_port.h"
#include "jobs/processing_loop.h"
#include "jobs/queue_workers.h"

namespace lorvane {

void dbconnect(Session& session) {
  dbconnect(session, odbc_connector());
}

MaybeError odbc_xml_files_request(Session& session) {
  return run_queue_with_workers(session);
}

}  // namespace lorvane
