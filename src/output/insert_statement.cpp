#include "output/insert_statement.h"

#include <unordered_set>

#include "output/sql_text.h"
#include "store/notation.h"

namespace lorvane {
namespace {

void append_joined_rows(std::string& out, const std::vector<Value>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ",";
    if (rows[i].is_block()) {
      append_sql_values_with_round_brackets(out, rows[i].as_block());
    } else {
      out += '(';
      append_sql_literal(out, rows[i]);
      out += ')';
    }
  }
}

std::string joined_rows(const std::vector<Value>& rows) {
  std::string out;
  append_joined_rows(out, rows);
  return out;
}

// Two rows give the same key exactly when they are strictly equal value for value. A string's
// written form is a one-to-one function of its text, so its text (with its length, to keep the
// key unambiguous) stands for it.
std::string strict_row_key(const Value& row) {
  std::string key;
  auto add = [&key](const Value& v) {
    key += kind_name(v.kind());
    key += ':';
    if (v.is_string()) {
      key += std::to_string(v.as_string().size());
      key += ':';
      key += v.as_string();
    } else {
      key += write(v);
    }
    key += '\x1f';
  };
  if (row.is_block()) {
    for (const auto& v : row.as_block().values) add(v);
  } else {
    add(row);
  }
  return key;
}

}  // namespace

std::string InsertStatement::head() const {
  return "INSERT INTO " + sql_table_name(table) + " " + sql_column_list(columns) + "\n VALUES ";
}

std::string InsertStatement::conflict_clause() const {
  if (!has_conflict_clause()) return {};
  return "\n ON CONFLICT " + sql_column_list(*rule) + generate_do_update_part(columns).value_or("");
}

std::string InsertStatement::prepared_text() const {
  return head() + generate_values_placeholder(columns.size()) + conflict_clause();
}

std::string InsertStatement::plain_text(const std::vector<Value>& rows) const {
  std::string out = head();
  append_joined_rows(out, rows);
  out += conflict_clause();
  out += ';';
  return out;
}

std::vector<Value> rows_to_send(const std::vector<Value>& rows, bool has_conflict_clause) {
  if (!has_conflict_clause) return rows;
  // Rows are compared strictly (kind and letter case count) through a text key per row, so a
  // large table costs one pass.
  std::unordered_set<std::string> seen;
  seen.reserve(rows.size());
  std::vector<Value> kept;
  kept.reserve(rows.size());
  for (const auto& row : rows) {
    if (seen.insert(strict_row_key(row)).second) kept.push_back(row);
  }
  return kept;
}

std::string generate_sql_insert_statement_from_prepared_statement(const std::string& prepared,
                                                                  const std::vector<Value>& rows) {
  const std::size_t values = prepared.find("VALUES ");
  if (values == std::string::npos) return prepared + ";";
  const std::size_t start = values + 7;
  const std::size_t conflict = prepared.find("\n ON CONFLICT", start);
  const std::string tail = conflict == std::string::npos ? "" : prepared.substr(conflict);
  return prepared.substr(0, start) + joined_rows(rows) + tail + ";";
}

}  // namespace lorvane
