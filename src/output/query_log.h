// The two query logs of the SQL step in the "queries" folder of the log folder:
// "last-insert-query.txt" (the SQL text of the last run) and "error-query.txt" (one entry per
// table whose INSERT failed). Writing a log never fails the step: a problem is printed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/session.h"

namespace lorvane {

inline constexpr std::string_view kLastInsertQueryFile = "last-insert-query.txt";
inline constexpr std::string_view kErrorQueryFile = "error-query.txt";

// Deletes both files where they exist.
void clear_query_logs(Session& session);
void write_last_insert_query(Session& session, const std::string& text);
// The log of a text the caller wrote, whole and synced, to the file `written`: the log becomes a
// second name of that file (a hard link, then a rename over the old log, so a reader never sees
// half a log), so the text is written once. Where the two cannot share the file (another file
// system), the log is a copy of the file, replaced the same way.
void share_last_insert_query(Session& session, const std::filesystem::path& written);
void append_error_query(Session& session, const std::string& entry);

}  // namespace lorvane
