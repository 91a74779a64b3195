// How the SQL step and the jobs read a refusal raised by a database statement.
#pragma once

#include <string>

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

// The database library's error text: the diagnostic records (an error's second argument) when
// it carries them, otherwise its message. The SQL step and the jobs print it.
inline std::string diagnostics_text(const ErrorValue& error) {
  if (error.args.size() >= 2 && !error.args[1].empty()) return error.args[1];
  return error.message();
}

// Whether the SQL step can run statements on the target: connected, with its statement open.
// Without it the DELETE, INSERT and UPDATE steps each fail with ErrorId::TargetNotConnected.
inline bool has_target_connection(const Session& session) {
  return session.parser_state.is_target_db_connected && session.data_insert_statement != nullptr;
}

}  // namespace lorvane
