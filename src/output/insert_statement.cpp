#include "output/insert_statement.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/parallel_pieces.h"
#include "output/sql_text.h"
#include "output/strict_equality.h"
#include "store/notation.h"

namespace lorvane {
namespace {

// Rows a piece of a large table holds when its text is made on several threads: a few hundred
// kilobytes of text, so that a piece is worth a thread's turn and few wait at once.
constexpr std::size_t kRowsPerPiece = 1024;

void append_row(std::string& out, const Value& row) {
  if (row.is_block()) {
    append_sql_values_with_round_brackets(out, row.as_block());
  } else {
    out += '(';
    append_sql_literal(out, row);
    out += ')';
  }
}

// The rows joined by ","; with a sink (whose text `out` is), the text may go on to its file
// after each row.
void append_joined_rows(std::string& out, const std::vector<Value>& rows,
                        TextSink* sink = nullptr) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ",";
    append_row(out, rows[i]);
    if (sink) sink->written();
  }
}

std::size_t pieces_of(std::size_t rows) {
  return (rows + kRowsPerPiece - 1) / kRowsPerPiece;
}

// The rows joined by "," into the sink, made in pieces on up to `threads` threads. A flat-data
// row is a block of scalars that only its table holds, so the threads read values that nothing
// writes meanwhile; unless they are kept, a piece's rows go as soon as their text is made.
void write_rows_in_pieces(TextSink& sink, std::vector<Value>& rows, unsigned threads,
                          RowsAfterText after) {
  std::vector<std::string> texts(piece_slots(threads));
  make_pieces_in_order(
      pieces_of(rows.size()), threads,
      [&](std::size_t piece, std::size_t slot) {
        std::string& text = texts[slot];
        text.clear();
        const std::size_t first = piece * kRowsPerPiece;
        const std::size_t end = std::min(rows.size(), first + kRowsPerPiece);
        for (std::size_t i = first; i < end; ++i) {
          if (i > 0) text += ',';
          append_row(text, rows[i]);
        }
        if (after == RowsAfterText::Released)
          Value::release_all(std::span(rows).subspan(first, end - first));
      },
      [&](std::size_t, std::size_t slot) {
        sink.text() += texts[slot];
        sink.written();
      });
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

// An open table of (hash, position) of the rows met first, for at most `capacity_for` of them.
class FirstRows {
 public:
  FirstRows(const std::vector<Value>& rows, std::size_t capacity_for) : rows_(rows) {
    std::size_t capacity = 16;
    while (capacity < capacity_for * 2) capacity *= 2;
    mask_ = capacity - 1;
    slots_.resize(capacity);
  }

  // Spreads the bits (an integer's hash is the integer) before a few of them pick a slot.
  static std::uint64_t spread(std::uint64_t hash) { return hash * 0x9E3779B97F4A7C15ULL; }

  // Whether `row` strictly equals a row held before; if not, it is held now as the row at
  // `position` of the rows.
  bool seen_before(const Value& row, std::uint64_t hash, std::size_t position) {
    std::size_t at = static_cast<std::size_t>(spread(hash) >> 20) & mask_;
    for (; slots_[at].held != 0; at = (at + 1) & mask_) {
      if (slots_[at].hash == hash && rows_equal(rows_[slots_[at].held - 1], row)) return true;
    }
    slots_[at] = Slot{hash, position + 1};
    return false;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t held = 0;  // position + 1; 0 for an empty slot
  };
  const std::vector<Value>& rows_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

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

void InsertStatement::write_plain_text(TextSink& sink, std::vector<Value>& rows, unsigned threads,
                                       RowsAfterText after) const {
  sink.text() += head();
  if (threads <= 1 || pieces_of(rows.size()) <= 1) {
    append_joined_rows(sink.text(), rows, &sink);
  } else {
    write_rows_in_pieces(sink, rows, threads, after);
  }
  if (after == RowsAfterText::Released) std::vector<Value>().swap(rows);
  std::string& out = sink.text();
  out += conflict_clause();
  out += ';';
  sink.written();
}

std::vector<Value> rows_to_send(const std::vector<Value>& rows, bool has_conflict_clause) {
  std::vector<Value> kept = rows;
  if (has_conflict_clause) drop_repeated_rows(kept);
  return kept;
}

void drop_repeated_rows(std::vector<Value>& rows, unsigned threads) {
  // Rows are compared strictly (kind and letter case count) through a hash of each row, so a
  // large table costs one pass. Alone, the rows kept so far sit at the front of `rows`, each at
  // the position the table holds.
  if (threads <= 1 || pieces_of(rows.size()) <= 1) {
    FirstRows first(rows, rows.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (first.seen_before(rows[i], row_hash(rows[i]), kept)) continue;
      if (kept != i) rows[kept] = std::move(rows[i]);
      ++kept;
    }
    rows.resize(kept);
    return;
  }

  // With threads: the hashes are made in pieces; then each thread takes the rows of one part
  // of the hashes (equal rows have equal hashes, so their part is one) and marks those that
  // repeat an earlier row of its part, letting them go; last the kept rows close up, in order.
  std::vector<std::uint64_t> hashes(rows.size());
  for_each_piece(pieces_of(rows.size()), threads, [&](std::size_t piece) {
    const std::size_t end = std::min(rows.size(), (piece + 1) * kRowsPerPiece);
    for (std::size_t i = piece * kRowsPerPiece; i < end; ++i) hashes[i] = row_hash(rows[i]);
  });
  const std::size_t parts = threads;
  const auto part_of = [&](std::uint64_t hash) {
    return static_cast<std::size_t>(FirstRows::spread(hash) >> 40) % parts;
  };
  std::vector<char> repeated(rows.size(), 0);
  for_each_piece(parts, threads, [&](std::size_t part) {
    const auto in_part = static_cast<std::size_t>(std::count_if(
        hashes.begin(), hashes.end(), [&](std::uint64_t h) { return part_of(h) == part; }));
    FirstRows first(rows, in_part);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (part_of(hashes[i]) != part || !first.seen_before(rows[i], hashes[i], i)) continue;
      // Only the rows met first are compared with: a repeat goes at once, on this thread.
      repeated[i] = 1;
      rows[i] = Value();
    }
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (repeated[i]) continue;
    if (kept != i) rows[kept] = std::move(rows[i]);
    ++kept;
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
