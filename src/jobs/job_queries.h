// The SQL of a database job: the batch query that selects the next unprocessed rows of the
// source table, its count form, and the query log files. The job is read from
// project-state/job-content as loaded (words true and false are not yet logic values).
#pragma once

#include <optional>
#include <string>

#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// The active job sub-configuration: the block at position job-number of where-condition, or
// nothing when the job has no such block.
std::optional<Value> active_sub_configuration(const Session& session);

// "SELECT "id", "xml_path" FROM xml_files"
std::string generate_select_part(const Session& session);
// The queue table as the queries name it: the job's xml-table-name, else xml_files; a name
// that is not already written as SQL names a table (plain, schema-qualified, or in double
// quotes) is put in double quotes, inner ones doubled, so no name can end the statement's text.
std::string queue_table_name(const Session& session);
// " WHERE parsing_status IS NULL " with the active sub-configuration's conditions, the order and
// the limit. Condition texts are written as SQL literals (inner single quotes doubled, a NUL or
// an ill-formed byte as U+FFFD, as in every SQL text the program writes).
std::string generate_where_condition(Session& session);
// The same; condition messages go to `console` when it is not null.
std::string where_condition_text(const Session& session, Console* console);
// The select part and the condition; also rewrites "select-job-query.txt".
std::string generate_full_select_query(Session& session);
// The count form of the full query (no ORDER BY, LIMIT or ";"); rewrites
// "count-select-job-query.txt".
std::string count_of_unprocessed_files_sql_query(Session& session);

// The count query without the trace line, the log files or condition messages (for the
// progress line).
std::string quiet_count_query(const Session& session);
// The count form of a full select query.
std::string count_form_of(const std::string& full_select_query);

}  // namespace lorvane
