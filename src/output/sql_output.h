// data-to-sql: the parsed document as SQL, executed on the target statement or as plain text.
#pragma once

#include "base/error.h"
#include "core/session.h"
#include "output/text_sink.h"

namespace lorvane {

enum class SqlMode { Database, PlainText };

// The whole SQL step: flattening, the optional DELETE step, then the INSERT of every table (or
// the UPDATE form). Plain-text mode leaves the text in session.full_plain_text_sql and touches
// no database. Nothing, or the error whose message says what failed; in database mode a table
// whose INSERT the database refused makes the run return an error after the remaining tables
// were tried, so a caller never takes a partly written document for a delivered one.
//
// Who keeps the query logs. Write: the step clears both logs and the INSERT path writes
// "last-insert-query.txt". Left: the step clears them, and the INSERT path sets *log_left
// instead of writing: the caller writes the text to its own file and then makes the log from it
// (share_last_insert_query), so a large text is written once. Caller: as Left, but the step does
// not clear the logs either; a caller converting many documents clears them once and logs the
// last text itself.
enum class QueryLogs { Write, Left, Caller };

//
// A sink (plain-text mode, with Left or Caller) takes the SQL text instead of
// session.full_plain_text_sql, piece by piece as it is made, so a large text is never whole in
// memory; the caller finishes the sink. Unless a window shows it, the document (session.data)
// is let go once its tables are made, and the parsed file's checksum with it.
MaybeError data_to_sql(Session& session, SqlMode mode, QueryLogs logs = QueryLogs::Write,
                       bool* log_left = nullptr, TextSink* sink = nullptr);

// flat-data-to-prepared-insert: the INSERT (or UPDATE) part of data-to-sql, on the flat-data
// already built.
MaybeError flat_data_to_prepared_insert(Session& session, SqlMode mode,
                                        QueryLogs logs = QueryLogs::Write, bool* log_left = nullptr,
                                        TextSink* sink = nullptr);

}  // namespace lorvane
