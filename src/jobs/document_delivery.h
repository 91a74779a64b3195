// Delivery of one parsed document taken from the source queue, and the marking of its row.
//
// A document is written whole or not at all: its DELETE, INSERT or UPDATE statements run in one
// transaction on the target connection, and the row is marked only after the delivery
// succeeded. When source and target are one database the status update joins that transaction
// (exactly once). Otherwise the status update runs in a transaction of the source connection
// that commits after the target's commit: a crash or a lost connection between the two commits
// leaves the row waiting with its document already delivered, so the next run delivers it
// again (at least once; idempotent where the target tables have uniqueness rules). A row
// marked done always has its data.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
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

// The line that stops a run when the connection to the source or target database was lost
// during a status update or a commit.
std::string connection_lost_line(std::string_view role, const Value& id);

// The target tables of the project's templates that have no uniqueness rule (section by
// section, each name once).
std::vector<std::string> tables_without_uniqueness_rule(const Session& session);
// With the queue and the target in two databases, one warning line naming those tables: a
// document delivered again after a crash would add its rows to them twice. Nothing otherwise.
void warn_of_redelivery(Session& session);

// try-to-insert-data-to-db: delivers `data` and marks row `id`. Nothing when both succeeded;
// otherwise the error (already printed and raised as an alert), and the run flag is cleared.
// `transaction_begun`: the row claim already began the target transaction; this takes it over.
MaybeError try_to_insert_data_to_db(Session& session, const Value& id, const DocumentSteps& steps,
                                    bool transaction_begun = false);

}  // namespace lorvane
