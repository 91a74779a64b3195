// Delivery of one parsed document taken from the source queue, and the marking of its row.
//
// A document is written whole or not at all: its DELETE, INSERT or UPDATE statements run in one
// transaction on the target connection, and the row is marked only after the delivery
// succeeded. When source and target are one database the status update joins that transaction;
// otherwise it runs just before the commit and is undone when the commit fails. So after any
// failure the queue and the target agree: a row marked done has all its data, a row left
// waiting has none of it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// The steps the loop runs for a document; the defaults call the parser, the SQL output, the
// document-store delivery and the filling statistics. Tests may replace one.
struct DocumentSteps {
  std::function<MaybeError(Session&)> parse;
  std::function<MaybeError(Session&)> deliver_to_database;
  std::function<MaybeError(Session&)> deliver_to_nosql;
  std::function<int(const Value& data)> filling_percent;
};
DocumentSteps default_document_steps();

// The local date and time as "%Y-%m-%d %H:%M".
std::string processing_time_stamp();

// True when the active sub-configuration's forced_processing condition is set (not none and
// not false).
bool is_forced_processing(const Session& session);

// The status update of one row, its id bound as the one parameter.
std::string status_update_sql(const Session& session, const std::string& time_stamp,
                              std::optional<int> filling_percent);

// try-to-insert-data-to-db: delivers `data` and marks row `id`. Nothing when both succeeded;
// otherwise the error (already printed and raised as an alert), and the run flag is cleared.
MaybeError try_to_insert_data_to_db(Session& session, const Value& id, const DocumentSteps& steps);

}  // namespace lorvane
