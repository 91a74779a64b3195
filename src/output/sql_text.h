// SQL text pieces shared by the INSERT, DELETE and UPDATE generators: literals, identifiers,
// column lists and the parts of the prepared INSERT.
//
// Values become literals that cannot change the statement: strings (and every kind that is not
// a number, a logic value or none) are written between single quotes with inner quotes doubled.
// A NUL or an ill-formed UTF-8 sequence in any quoted text is written as U+FFFD.
// Column names are always double-quoted. Table names are written as they are when they are
// plain identifiers (optionally schema-qualified, a.b), and double-quoted otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace lorvane {

// 'text' with every single quote doubled.
std::string sql_quoted_text(std::string_view text);
// The text of a value as SQL receives it inside quotes: dates in ISO form
// (2024-01-31, 2024-01-31 10:30:00, with fractions and zone when present), everything else its
// plain text form.
std::string sql_value_text(const Value& v);
// A value as a literal: none gives NULL, integers, floats and logic values are bare, every other
// value is quoted.
std::string sql_literal(const Value& v);
// The same, appended to `out` (no string of its own for text and integers).
void append_sql_literal(std::string& out, const Value& v);
// "name" with every double quote doubled.
std::string sql_column_name(std::string_view name);
// A table name: kept when plain, quoted otherwise.
std::string sql_table_name(std::string_view name);
bool is_plain_sql_identifier(std::string_view name);

// ("a", "b"): column names double-quoted, joined by ", ", in round brackets.
std::string sql_column_list(const std::vector<std::string>& names);
// generate-values-placeholder: "(?,?,?)" for three columns.
std::string generate_values_placeholder(std::size_t count);
// generate-do-update-part: LF " DO UPDATE SET" and ' "c" = EXCLUDED."c"' per column joined by
// ","; nothing for an empty list.
std::optional<std::string> generate_do_update_part(const std::vector<std::string>& columns);
// block-to-sql-values-with-round-brackets: "(" + literals joined by ", " + ")".
std::string block_to_sql_values_with_round_brackets(const Block& row);
void append_sql_values_with_round_brackets(std::string& out, const Block& row);

// block-to-quoted-round-brackets: the list formatter of the job queries and column lists.
enum class QuoteStyle { Double, Single, NoQuote };
struct QuoteOptions {
  QuoteStyle style = QuoteStyle::Double;
  bool ignore_scalars = false;  // only strings are quoted, other items are bare
  bool no_brackets = false;
};
std::string block_to_quoted_round_brackets(const Block& items, QuoteOptions options = {});

}  // namespace lorvane
