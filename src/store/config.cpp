/*
 * Resolves a database name to its kind at construction and picks the scanner's switches out of a
 * Config.
 */
#include "store/config.h"

#include <utility>

#include "store/value.h"

namespace lorvane {

namespace {

DatabaseKind database_kind(const std::string& name) {
  if (equal_ignoring_case(name, "PostgreSQL")) return DatabaseKind::PostgreSQL;
  if (equal_ignoring_case(name, "SQLite")) return DatabaseKind::SQLite;
  if (equal_ignoring_case(name, "NoSQL")) return DatabaseKind::NoSQL;
  return DatabaseKind::Unknown;
}

}  // namespace

// The kind is initialised first because it is declared first; it must read the name before the
// move.
DatabaseName::DatabaseName(std::string name)
    : kind_(database_kind(name)), spelling_(std::move(name)) {}

ScanOptions scan_options(const Config& config) {
  return {config.ignore_namespaces, config.ignore_tag_attributes, config.skip_schema_version_tag};
}

}  // namespace lorvane
