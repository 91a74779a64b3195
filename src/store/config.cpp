#include "store/config.h"

#include "store/value.h"

namespace lorvane {

DatabaseKind database_kind(const std::string& name) {
  if (equal_ignoring_case(name, "PostgreSQL")) return DatabaseKind::PostgreSQL;
  if (equal_ignoring_case(name, "SQLite")) return DatabaseKind::SQLite;
  if (equal_ignoring_case(name, "NoSQL")) return DatabaseKind::NoSQL;
  return DatabaseKind::Unknown;
}

}  // namespace lorvane
