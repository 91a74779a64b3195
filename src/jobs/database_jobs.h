// Database jobs as start-up calls them: connecting, and the processing loop.
#pragma once

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

// dbconnect: opens the source and target connections the configuration names.
void dbconnect(Session& session);
// odbc-xml-files-request: the processing loop; nothing when the queue was emptied (or was
// empty), or the error that stopped the run.
MaybeError odbc_xml_files_request(Session& session);

}  // namespace lorvane
