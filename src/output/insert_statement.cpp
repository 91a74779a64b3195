#include "output/insert_statement.h"

#include <cstdint>
#include <span>

#include "output/sql_text.h"
#include "output/strict_equality.h"
#include "store/notation.h"

namespace lorvane {
namespace {

// The rows joined by ","; with a sink (whose text `out` is), the text may go on to its file
// after each row.
void append_joined_rows(std::string& out, const std::vector<Value>& rows,
                        TextSink* sink = nullptr) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ",";
    if (rows[i].is_block()) {
      append_sql_values_with_round_brackets(out, rows[i].as_block());
    } else {
      out += '(';
      append_sql_literal(out, rows[i]);
      out += ')';
    }
    if (sink) sink->written();
  }
}

std::string joined_rows(const std::vector<Value>& rows) {
  std::string out;
  append_joined_rows(out, rows);
  return out;
}

// Rows are duplicates when they are strictly equal value for value: the same kind name and the
// same written form. A row that is not a block counts as a row of that one value.
std::span<const Value> row_values(const Value& row) {
  if (row.is_block()) return row.as_block().values();
  return {&row, 1};
}

std::uint64_t row_hash(const Value& row) {
  std::uint64_t h = 0;
  for (const auto& v : row_values(row)) h = h * 1000003 + strict_hash(v);
  return h;
}

bool rows_equal(const Value& a, const Value& b) {
  const auto x = row_values(a);
  const auto y = row_values(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!strictly_same(x[i], y[i])) return false;
  }
  return true;
}

}  // namespace

std::string InsertStatement::head() const {
  return "INSERT INTO " + sql_table_name(table) + " " + sql_column_list(columns) + "\n VALUES ";
}

std::string InsertStatement::conflict_clause() const {
  if (!has_conflict_clause()) return {};
  return "\n ON CONFLICT " + sql_column_list(*rule) + generate_do_update_part(columns).value_or("");
}

std::string InsertStatement::prepared_text(std::size_t rows) const {
  const std::string one_row = generate_values_placeholder(columns.size());
  std::string out = head();
  out.reserve(out.size() + rows * (one_row.size() + 1) + 64);
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) out += ',';
    out += one_row;
  }
  return out + conflict_clause();
}

std::string InsertStatement::plain_text(const std::vector<Value>& rows) const {
  std::string out;
  append_plain_text(out, rows);
  return out;
}

void InsertStatement::append_plain_text(std::string& out, const std::vector<Value>& rows) const {
  out += head();
  append_joined_rows(out, rows);
  out += conflict_clause();
  out += ';';
}

void InsertStatement::write_plain_text(TextSink& sink, const std::vector<Value>& rows) const {
  std::string& out = sink.text();
  out += head();
  append_joined_rows(out, rows, &sink);
  out += conflict_clause();
  out += ';';
  sink.written();
}

std::vector<Value> rows_to_send(const std::vector<Value>& rows, bool has_conflict_clause) {
  std::vector<Value> kept = rows;
  if (has_conflict_clause) drop_repeated_rows(kept);
  return kept;
}

void drop_repeated_rows(std::vector<Value>& rows) {
  // Rows are compared strictly (kind and letter case count) through a hash of each row, so a
  // large table costs one pass. An open table of (hash, position of a kept row): the rows kept
  // so far sit at the front of `rows`, each at the position the table holds.
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t kept = 0;  // position + 1; 0 for an empty slot
  };
  std::size_t capacity = 16;
  while (capacity < rows.size() * 2) capacity *= 2;
  const std::size_t mask = capacity - 1;
  std::vector<Slot> slots(capacity);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::uint64_t hash = row_hash(rows[i]);
    // Spreads the bits (an integer's hash is the integer) before the low ones pick the slot.
    std::size_t at = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
    bool repeated = false;
    for (; slots[at].kept != 0; at = (at + 1) & mask) {
      if (slots[at].hash == hash && rows_equal(rows[slots[at].kept - 1], rows[i])) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    if (kept != i) rows[kept] = std::move(rows[i]);
    slots[at] = Slot{hash, ++kept};
  }
  rows.resize(kept);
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
