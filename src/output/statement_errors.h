// How the SQL step and the jobs read a refusal raised by a database statement.
#pragma once

#include <string>

#include "base/error.h"

namespace lorvane {

// The database library's error text: the diagnostic records (an error's second argument) when
// it carries them, otherwise its message. The SQL step and the jobs print it.
inline std::string diagnostics_text(const ErrorValue& error) {
  if (error.args.size() >= 2 && !error.args[1].empty()) return error.args[1];
  return error.message();
}

}  // namespace lorvane
