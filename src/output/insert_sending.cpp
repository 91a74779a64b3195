#include "output/insert_sending.h"

#include <algorithm>
#include <string>

namespace lorvane {
namespace {

// Rows spread over one VALUES list must each fill exactly the table's columns; anything else
// goes as a parameter array, where the library checks and reports it.
bool rows_fill_columns(const std::vector<Value>& rows, std::size_t columns) {
  return std::all_of(rows.begin(), rows.end(), [columns](const Value& row) {
    return row.is_block() && row.as_block().values.size() == columns;
  });
}

// The values of rows [first, first + count) in placeholder order, as one parameter row.
Value joined_parameters(const std::vector<Value>& rows, std::size_t first, std::size_t count,
                        std::size_t columns) {
  std::vector<Value> values;
  values.reserve(count * columns);
  for (std::size_t r = first; r < first + count; ++r) {
    const auto& row = rows[r].as_block().values;
    values.insert(values.end(), row.begin(), row.end());
  }
  return Value::block(std::move(values));
}

}  // namespace

void send_insert(TargetStatement& target, const InsertStatement& insert,
                 const std::vector<Value>& rows) {
  const std::size_t columns = insert.columns.size();
  const std::size_t per_statement = columns == 0 ? 1 : target.rows_per_insert(columns);
  if (per_statement <= 1 || rows.size() < 2 || !rows_fill_columns(rows, columns)) {
    target.execute_prepared(insert.prepared_text(), rows);
    return;
  }
  std::string full_statement;  // the text of a statement of per_statement rows, made once
  for (std::size_t first = 0; first < rows.size(); first += per_statement) {
    const std::size_t count = std::min(per_statement, rows.size() - first);
    if (count == per_statement && full_statement.empty())
      full_statement = insert.prepared_text(count);
    const std::string partial =
        count == per_statement ? std::string() : insert.prepared_text(count);
    target.execute_prepared(count == per_statement ? full_statement : partial,
                            {joined_parameters(rows, first, count, columns)});
  }
}

}  // namespace lorvane
