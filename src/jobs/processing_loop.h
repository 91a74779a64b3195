// The processing loop over the source queue: batch after batch of waiting rows, each row's file
// parsed, delivered and its row marked, until no rows are left, the run is stopped, or a
// failure clears the run flag. The batches are a loop, so a run of any length uses constant
// stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/session.h"
#include "jobs/document_delivery.h"

namespace lorvane {

// odbc-xml-files-request with the given steps. Nothing when the queue was emptied (or was
// empty); otherwise the error that stopped the run (connection, query, NULL id or path, unknown
// chains, parse, delivery, status update, or a stop by the user).
MaybeError run_processing_loop(Session& session, const DocumentSteps& steps);

using CountResult = Result<std::int64_t>;
// odbc-count-request: the number of waiting rows, or the error (No-DB-Connection without a
// message; a refused query after its lines).
CountResult odbc_count_request(Session& session);

// start-stop-db-processing: the Start/Stop toggle of the main window.
MaybeError start_stop_db_processing(Session& session);

// update-ui-on-state-change
void update_ui_on_state_change(Session& session);

// The file path of a row: the path column, relative to root-xml-folder unless absolute.
std::string xml_file_path(const std::string& root_xml_folder, const std::string& column);

// Extra columns: select-fields after the first two that are also top-level keys of the
// template. A key still none in `data` takes the row's value. `previous` remembers which keys
// the last row filled in which record: when the parser kept the record (same content as the
// previous file), those keys take this row's values instead of keeping the last row's.
struct ExtraColumnFill {
  const void* record = nullptr;
  std::vector<std::string> keys;
};
void fill_extra_columns(Session& session, const std::vector<Value>& select_fields,
                        const std::vector<Value>& row, ExtraColumnFill& previous);

}  // namespace lorvane
