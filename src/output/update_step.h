// The UPDATE path: a subsection whose template root's tag reads "update_TABLE" writes no INSERT
// but one UPDATE of TABLE, its SET list from the document root's values and its WHERE clause
// from the table's uniqueness rule.
#pragma once

#include <string>

#include "base/error.h"
#include "core/session.h"
#include "output/sql_output.h"

namespace lorvane {

// The text of the template root's tag member, or nothing when it has none.
std::optional<std::string> template_tag(const Session& session);
// True when `text` contains `part`, ASCII letters compared without regard to case.
bool contains_ignoring_case(std::string_view text, std::string_view part);

// Sets session.full_plain_text_sql to the UPDATE text and, in database mode, executes it.
MaybeError generate_update_query(Session& session, SqlMode mode);

}  // namespace lorvane
