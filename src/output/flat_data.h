// Cutting the parsed document into tables (flat-data).
//
// flat-data is an insertion-ordered map from table name (a word) to a table record
// #(keys: [column words] values: [[row values] ...]). The rows of a node go to the table named
// after the node's parent in the template; the root's values, and those of nodes directly under
// the root, go to the subsection's table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// get-parent-table-name: the table of the rows of node `name`: its parent in the template
// (first occurrence, depth-first), or the subsection for a node under the root or unknown.
std::string get_parent_table_name(const Session& session, std::string_view name);

// make-data-flat: rebuilds session.flat_data from `document`. A row whose member names differ
// from its table's first row (names or order) cannot go under that table's columns: the whole
// step fails with a message naming the table and both column lists, and flat_data is left empty.
//
// `after`: Emptied lets each nested block of the document go once its rows are made (a block no
// other value shares is cleared; the root and its members stay, so the document's shape reads
// the same), for a caller that reads nothing of the document but its root afterwards.
enum class DocumentAfterFlat { Kept, Emptied };
MaybeError make_data_flat(Session& session, const Value& document,
                          DocumentAfterFlat after = DocumentAfterFlat::Kept);

// Read access to one table record of flat-data.
struct FlatTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<Value>* rows;  // each a block of values in column order (shared with flat-data)
};
std::vector<FlatTable> flat_tables(const Value& flat_data);

}  // namespace lorvane
