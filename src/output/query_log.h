// The two query logs of the SQL step in the "queries" folder of the log folder:
// "last-insert-query.txt" (the SQL text of the last run) and "error-query.txt" (one entry per
// table whose INSERT failed). Writing a log never fails the step: a problem is printed.
#pragma once

#include <string>
#include <string_view>

#include "core/session.h"

namespace lorvane {

inline constexpr std::string_view kLastInsertQueryFile = "last-insert-query.txt";
inline constexpr std::string_view kErrorQueryFile = "error-query.txt";

// Deletes both files where they exist.
void clear_query_logs(Session& session);
void write_last_insert_query(Session& session, const std::string& text);
void append_error_query(Session& session, const std::string& entry);

}  // namespace lorvane
