#include "jobs/sql_port.h"

namespace lorvane {

std::string diagnostics_text(const ErrorValue& error) {
  if (error.args.size() >= 2 && !error.args[1].empty()) return error.args[1];
  return error.message();
}

}  // namespace lorvane
