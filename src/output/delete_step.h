// The DELETE step run before the INSERTs when the configuration asks for it: one DELETE per
// table of flat-data, its conditions made from the table's uniqueness rule and its first row.
// Phase 1 builds and checks every statement; only when all pass does phase 2 (database mode)
// execute them, so a rule error never deletes anything.
#pragma once

#include "base/error.h"
#include "core/session.h"
#include "output/sql_output.h"

namespace lorvane {

// generate-delete-query: fills session.list_of_delete_queries (each statement and LF); nothing,
// or the error whose text is the message (E0 to E3, or the database's refusal). In database
// mode without a target connection it prints "[ERROR] Connection to DB not opened" and fails
// with ErrorId::TargetNotConnected: nothing was deleted.
MaybeError generate_delete_query(Session& session, SqlMode mode);

inline constexpr const char* kDeleteAdvice =
    "Add constaraints to rules or set [delete-data-before-insert: false] in settings";

}  // namespace lorvane
