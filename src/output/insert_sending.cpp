#include "output/insert_sending.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/error.h"
#include "output/strict_equality.h"

namespace lorvane {
namespace {

// How the database library binds a value: texts alike, a date with a time of day apart from one
// without, everything else by its kind.
int binding_class(const Value& v) {
  if (v.is_string() || v.is(Kind::File)) return -1;
  if (v.is(Kind::Date)) return v.as_date().has_time ? -2 : -3;
  return static_cast<int>(v.kind());
}

// Rows spread over one VALUES list must be what a parameter array takes: each fills exactly the
// table's columns, and a column's values (none aside) bind alike. Anything else goes as an
// array, where the library refuses and reports it as it always does.
bool rows_fit_one_list(const std::vector<Value>& rows, std::size_t columns) {
  const bool filled = std::all_of(rows.begin(), rows.end(), [columns](const Value& row) {
    return row.is_block() && row.as_block().values().size() == columns;
  });
  if (!filled) return false;
  for (std::size_t c = 0; c < columns; ++c) {
    std::optional<int> seen;
    for (const Value& row : rows) {
      const Value& v = row.as_block().values()[c];
      if (v.is_none()) continue;
      if (!seen) seen = binding_class(v);
      if (*seen != binding_class(v)) return false;
    }
  }
  return true;
}

// The values of rows [first, first + count) in placeholder order, as one parameter row.
Value joined_parameters(const std::vector<Value>& rows, std::size_t first, std::size_t count,
                        std::size_t columns) {
  std::vector<Value> values;
  values.reserve(count * columns);
  for (std::size_t r = first; r < first + count; ++r) {
    const auto& row = rows[r].as_block().values();
    values.insert(values.end(), row.begin(), row.end());
  }
  return Value::block(std::move(values));
}

// Whether two rows hold strictly equal values in every column of the uniqueness rule. A rule
// column that is not among the columns is left for the database to report.
bool has_repeated_key(const InsertStatement& insert, const std::vector<Value>& rows) {
  std::vector<std::size_t> key_columns;
  for (const std::string& name : *insert.rule) {
    const auto found =
        std::find_if(insert.columns.begin(), insert.columns.end(),
                     [&name](const std::string& c) { return equal_ignoring_case(c, name); });
    if (found == insert.columns.end()) return false;
    key_columns.push_back(static_cast<std::size_t>(found - insert.columns.begin()));
  }
  struct KeyHash {
    const std::vector<std::size_t>& columns;
    std::size_t operator()(const Value* row) const {
      std::size_t h = 0;
      for (const auto c : columns) h = h * 1000003 + strict_hash(row->as_block().values()[c]);
      return h;
    }
  };
  struct KeysEqual {
    const std::vector<std::size_t>& columns;
    bool operator()(const Value* a, const Value* b) const {
      for (const auto c : columns)
        if (!strictly_same(a->as_block().values()[c], b->as_block().values()[c])) return false;
      return true;
    }
  };
  std::unordered_set<const Value*, KeyHash, KeysEqual> seen(rows.size(), KeyHash{key_columns},
                                                            KeysEqual{key_columns});
  for (const Value& row : rows)
    if (!seen.insert(&row).second) return true;
  return false;
}

// The refusal of an upsert that met one conflict key twice (SQLSTATE 21000, cardinality
// violation).
bool is_repeated_key_refusal(const Error& e) {
  return e.value().has_sqlstate("21000");
}

void send_row_lists(TargetStatement& target, const InsertStatement& insert,
                    const std::vector<Value>& rows, std::size_t per_statement) {
  const std::size_t columns = insert.columns.size();
  std::string text;  // the statement for text_rows rows; only the last one has fewer
  std::size_t text_rows = 0;
  for (std::size_t first = 0; first < rows.size(); first += per_statement) {
    const std::size_t count = std::min(per_statement, rows.size() - first);
    if (count != text_rows) {
      text = insert.prepared_text(count);
      text_rows = count;
    }
    target.execute_prepared(text, {joined_parameters(rows, first, count, columns)});
  }
}

}  // namespace

void send_insert(TargetStatement& target, const InsertStatement& insert,
                 const std::vector<Value>& rows) {
  const std::size_t columns = insert.columns.size();
  const std::size_t per_statement = columns == 0 ? 1 : target.rows_per_insert(columns);
  const bool keys_matter = target.upsert_refuses_repeated_keys() && insert.has_conflict_clause();
  if (per_statement <= 1 || rows.size() < 2 || !rows_fit_one_list(rows, columns) ||
      (keys_matter && has_repeated_key(insert, rows))) {
    target.execute_prepared(insert.prepared_text(), rows);
    return;
  }
  try {
    send_row_lists(target, insert, rows, per_statement);
  } catch (const Error& e) {
    // Keys the database takes for equal though they differ here (1 and "1"): the refused
    // statement did nothing, and the rows go again as an array, applied one after another
    // (rows of earlier statements are upserted again, to the same end).
    if (!keys_matter || !is_repeated_key_refusal(e)) throw;
    target.execute_prepared(insert.prepared_text(), rows);
  }
}

}  // namespace lorvane
