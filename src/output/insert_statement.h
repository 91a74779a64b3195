// The INSERT of one table of flat-data: the prepared text with "?" placeholders (and the upsert
// clause when the table has a uniqueness rule naming columns), its plain-text rendering with
// the rows written in, and the choice of the rows to send.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "output/text_sink.h"
#include "store/value.h"

namespace lorvane {

// What becomes of a table's rows once its SQL text is made: let go, or kept where they are (the
// process ends after its one conversion and leaves them to the system, which takes them back at
// once instead of block by block).
enum class RowsAfterText { Released, Kept };

struct InsertStatement {
  std::string table;
  std::vector<std::string> columns;
  // The rule's columns; nothing (or an empty rule, which names no column to conflict on) gives
  // a plain INSERT.
  std::optional<std::vector<std::string>> rule;

  bool has_conflict_clause() const { return rule && !rule->empty(); }
  // The text with placeholders for `rows` rows in its VALUES list.
  std::string prepared_text(std::size_t rows = 1) const;
  // The rows written in place of the placeholders, ";" at the end.
  std::string plain_text(const std::vector<Value>& rows) const;
  // The same, appended to `out` (a large table's text is not built twice).
  void append_plain_text(std::string& out, const std::vector<Value>& rows) const;
  // The same, into a sink that may pass the text on to its file after any row. A large table's
  // rows are written in pieces on up to `threads` threads; the text is the same. `after` says
  // whether the rows are let go as their text is made (`rows` is left empty) or kept.
  void write_plain_text(TextSink& sink, std::vector<Value>& rows, unsigned threads = 1,
                        RowsAfterText after = RowsAfterText::Released) const;

 private:
  std::string head() const;
  std::string conflict_clause() const;
};

// The rows a table sends: all of them without a conflict clause; otherwise every row that does
// not strictly equal an earlier one (first occurrence kept, order kept).
std::vector<Value> rows_to_send(const std::vector<Value>& rows, bool has_conflict_clause);
// The same choice made in place for a table with a conflict clause: repeated rows are removed,
// the others keep their order. A large table's rows are hashed on up to `threads` threads.
void drop_repeated_rows(std::vector<Value>& rows, unsigned threads = 1);

// generate-sql-insert-statement-from-prepared-statement: replaces what follows the first
// "VALUES " up to the ON CONFLICT line (or the end) by the rows, and appends ";".
std::string generate_sql_insert_statement_from_prepared_statement(const std::string& prepared,
                                                                  const std::vector<Value>& rows);

}  // namespace lorvane
