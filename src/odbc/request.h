// Requests inserted into a statement port: the catalog dialect, SQL text with parameter rows,
// and the checks those rows must pass before they are bound.
#pragma once

#include <optional>
#include <vector>

#include "store/value.h"

namespace lorvane::odbc {

struct CatalogRequest {
  std::vector<Value> padded;  // the request without `strict`, seven none values appended
  bool strict = false;
};
// A catalog request in the dialect, or nothing when the value is not one.
std::optional<CatalogRequest> match_catalog_request(const Value& request);

struct SqlRequest {
  Value text;               // the SQL string value itself (its identity decides re-preparing)
  std::vector<Value> rows;  // parameter rows (blocks); a single row when values followed directly
};
// SQL text alone or a block of SQL text and parameters; nothing for anything else. The words
// none, true and false in the block and in its rows stand for their values.
std::optional<SqlRequest> sql_request(const Value& request);

// Every row a block (script/expect-val), all of one length (script/invalid-arg with the last
// row), one kind per position apart from none (script/not-same-type).
void check_parameter_rows(const std::vector<Value>& rows);

// A block of set-word/value pairs with none, true and false words made values.
Value evaluate_assignments(const Value& block);

}  // namespace lorvane::odbc
