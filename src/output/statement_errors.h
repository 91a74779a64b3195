// How the SQL step reads a refusal raised by the target statement.
#pragma once

#include <string>

#include "base/error.h"

namespace lorvane {

// The database library's error text: the diagnostic records (an error's second argument) when
// it carries them, otherwise its message.
inline std::string statement_error_text(const ErrorValue& error) {
  if (error.args.size() >= 2 && !error.args[1].empty()) return error.args[1];
  return error.message();
}

}  // namespace lorvane
