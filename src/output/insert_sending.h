// Sends one table's INSERT and its rows to the target statement: all rows as one parameter
// array, or, where the target asks for it, statements that carry many rows in their VALUES list.
#pragma once

#include <vector>

#include "core/target_statement.h"
#include "output/insert_statement.h"
#include "store/value.h"

namespace lorvane {

// Raises lorvane::Error when the target refuses a statement; the rows sent before it stay in the
// caller's transaction.
void send_insert(TargetStatement& target, const InsertStatement& insert,
                 const std::vector<Value>& rows);

}  // namespace lorvane
