// Attribute and information maps: a record's ODBC attributes (environment, connection,
// statement) or a connection's driver information, by the names of the library's tables, each
// value presented as the table says (raw, Y/N, logic, one of a list, or a block of bit words).
#pragma once

#include "odbc/records.h"

namespace lorvane::odbc {

// A map from row names (strings) to presented values, keys in alphabetical order. `infos`
// selects a connection's information types instead of its attributes.
Value about_entity(Record& record, bool infos);

// How one value read for a table row is presented in the map (by the row's identifier).
// `table` is environment, connection (attributes), statement, or connection with `infos`.
Value present_value(RecordType table, bool infos, int identifier, const Value& raw);

// The number of rows of each table (for listings and checks).
struct TableSizes {
  std::size_t environment_attrs, connection_attrs, statement_attrs, connection_infos;
};
TableSizes table_sizes();

}  // namespace lorvane::odbc
