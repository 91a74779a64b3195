// data-to-sql: the parsed document as SQL, executed on the target statement or as plain text.
#pragma once

#include "core/error.h"
#include "core/session.h"

namespace lorvane {

enum class SqlMode { Database, PlainText };

// Plain-text mode leaves the text in session.full_plain_text_sql.
MaybeError data_to_sql(Session& session, SqlMode mode);

}  // namespace lorvane
