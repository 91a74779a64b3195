#include "jobs/database_jobs.h"

namespace lorvane {

void dbconnect(Session& session) { session.console.line("[ERROR] database jobs are not available yet"); }
MaybeError odbc_xml_files_request(Session&) {
  return make_error("the processing loop is not available yet");
}

}  // namespace lorvane
