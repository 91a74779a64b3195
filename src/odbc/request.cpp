/*
 * Sorts a value into a catalog request or SQL text with parameter rows, and prepares both for the
 * statement routines. A catalog request is a block that starts with words, looked up in a fixed
 * command table, with each argument checked by position. SQL is a string, or a block that starts
 * with one. Neither matcher raises when the value has another form; it returns nothing, so the
 * caller can try the other. Rows built by sql_request still have to pass check_parameter_rows,
 * which does raise. The command table is built once and only read afterwards.
 */
#include "odbc/request.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "odbc/errors.h"

namespace lorvane::odbc {

namespace {

// The kind is tested before the spelling, so values that are not words simply do not match.
bool is_word(const Value& v, std::string_view spelling) {
  return v.is_any_word() && equal_ignoring_case(v.spelling(), spelling);
}

// A word standing for a value: none, true or false; other values stay as they are.
Value evaluate(const Value& v) {
  // Other words pass through unchanged, and so do blocks: words inside a nested block are not
  // replaced here, which is why sql_request goes through the cells of each row itself.
  if (v.is_word()) {
    if (is_word(v, "none")) return Value();
    if (is_word(v, "true")) return Value::logic(true);
    if (is_word(v, "false")) return Value::logic(false);
  }
  return v;
}

// Text takes a string; the others take a small set of words, and Nullable a logic value too.
// accept() holds the rules.
enum class Arg { Text, Kind, Scope, Nullable, Unique };

struct Command {
  std::string_view first, second;  // second empty for one-word commands
  std::vector<Arg> args;
};

// The order of args is the order of positions in the request. Whole words are compared, so
// `column` and `columns` stay distinct, and no two entries share a first word.
const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"column", "privileges", {Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
      {"columns", "", {Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
      {"foreign", "keys", {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
      {"special",
       "columns",
       {Arg::Kind, Arg::Text, Arg::Text, Arg::Text, Arg::Scope, Arg::Nullable}},
      {"primary", "keys", {Arg::Text, Arg::Text, Arg::Text}},
      {"procedure", "columns", {Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
      {"procedures", "", {Arg::Text, Arg::Text, Arg::Text}},
      {"statistics", "", {Arg::Text, Arg::Text, Arg::Text, Arg::Unique}},
      {"table", "privileges", {Arg::Text, Arg::Text, Arg::Text}},
      {"tables", "", {Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
      {"types", "", {}},
  };
  return list;
}

// Checks one argument and gives the value passed on (none for the word none).
std::optional<Value> accept(Arg arg, const Value& v) {
  // None is accepted in each position, which is what lets trailing arguments be left out. An
  // accepted none is a filled optional; nullopt means refused.
  if (v.is_none() || is_word(v, "none")) return Value();
  switch (arg) {
    case Arg::Text:
      if (v.is_string()) return v;
      return std::nullopt;
    case Arg::Kind:
      // The word is passed on as written, so its case may differ from the spelling tested here.
      if (is_word(v, "unique") || is_word(v, "update")) return v;
      return std::nullopt;
    case Arg::Scope:
      if (is_word(v, "row") || is_word(v, "transaction") || is_word(v, "session")) return v;
      return std::nullopt;
    case Arg::Unique:
      if (is_word(v, "all") || is_word(v, "unique")) return v;
      return std::nullopt;
    case Arg::Nullable:
      if (v.is_logic()) return v;
      // Words for yes and no are turned into logic values, so this position is passed on as logic
      // or none only.
      for (auto w : {"yes", "true", "on"}) {
        if (is_word(v, w)) return Value::logic(true);
      }
      for (auto w : {"no", "false", "off"}) {
        if (is_word(v, w)) return Value::logic(false);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// Kinds of parameter values, with texts as one kind and dates with and without a time apart.
int kind_class(const Value& v) {
  // The numbers from 1000 up are labels of this function, compared only with each other and with
  // plain kind numbers. A string and a file match, but a date with a time (1001) does not match
  // one without (1002).
  if (v.is_string() || v.is(Kind::File)) return 1000;
  if (v.is(Kind::Date)) return v.as_date().has_time ? 1001 : 1002;
  return static_cast<int>(v.kind());
}

}  // namespace

std::optional<CatalogRequest> match_catalog_request(const Value& request) {
  if (!request.is_block()) return std::nullopt;
  // A copy, because `strict` is erased from it and the caller's block must stay as it is.
  std::vector<Value> values = request.as_block().values();
  CatalogRequest result;
  if (!values.empty() && is_word(values[0], "strict")) {
    result.strict = true;
    values.erase(values.begin());
  }
  if (values.empty() || !values[0].is_any_word()) return std::nullopt;
  for (const auto& c : commands()) {
    if (!is_word(values[0], c.first)) continue;
    std::size_t pos = 1;
    if (!c.second.empty()) {
      // An incomplete command such as `foreign` alone moves on through the table and ends as no
      // match.
      if (values.size() < 2 || !is_word(values[1], c.second)) continue;
      pos = 2;
    }
    // For [strict columns "a"] the result is the word, "a", three none values for the missing
    // arguments and the seven added ones: 12 values in all.
    std::vector<Value> padded(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(pos));
    for (Arg a : c.args) {
      Value v = pos < values.size() ? values[pos] : Value();
      auto accepted = accept(a, v);
      // One refused argument ends the whole match, as no other entry can start with the same word.
      if (!accepted) return std::nullopt;
      padded.push_back(*accepted);
      ++pos;
    }
    // Anything after the last argument is ignored; seven none values make every position exist.
    for (int i = 0; i < 7; ++i) padded.push_back(Value());
    result.padded = std::move(padded);
    return result;
  }
  return std::nullopt;
}

std::optional<SqlRequest> sql_request(const Value& request) {
  if (request.is_string()) return SqlRequest{request, {}};
  if (!request.is_block()) return std::nullopt;
  const auto& values = request.as_block().values();
  if (values.empty() || !values[0].is_string()) return std::nullopt;
  SqlRequest result{values[0], {}};
  // Text without parameters gives an empty row list, the same as a plain string does.
  if (values.size() == 1) return result;
  std::vector<Value> rest;
  for (std::size_t i = 1; i < values.size(); ++i) rest.push_back(evaluate(values[i]));
  // The first value after the text decides the form: "..." 1 none is one row of two cells, while
  // "..." [1 2] [3 4] is two rows.
  if (!rest.front().is_block()) {
    result.rows.push_back(Value::block(std::move(rest)));
    return result;
  }
  result.rows.reserve(rest.size());
  for (auto& row : rest) {
    const auto& cells = row.is_block() ? row.as_block().values() : std::vector<Value>{};
    const bool has_words =
        std::any_of(cells.begin(), cells.end(), [](const Value& v) { return v.is_word(); });
    if (!has_words) {
      result.rows.push_back(row);  // shared as it is (a row that is no block is refused later)
      continue;
    }
    // The evaluated cells go into a new block, so the caller's row keeps its words.
    std::vector<Value> evaluated;
    evaluated.reserve(cells.size());
    for (const auto& v : cells) evaluated.push_back(evaluate(v));
    result.rows.push_back(Value::block(std::move(evaluated)));
  }
  return result;
}

// The passes depend on their order: all rows must be blocks before their sizes are read, and of
// equal size before cells are indexed by position.
void check_parameter_rows(const std::vector<Value>& rows) {
  for (const auto& row : rows) {
    if (!row.is_block()) {
      raise_odbc(ErrorId::ExpectVal,
                 {Value::word("block!"), Value::word(std::string(kind_name(row.kind())) + "!")});
    }
  }
  // The list must not be empty, since front() needs a first row.
  const std::size_t width = rows.front().as_block().size();
  for (const auto& row : rows) {
    if (row.as_block().size() != width) raise_odbc(ErrorId::InvalidArg, {rows.back()});
  }
  for (std::size_t p = 0; p < width; ++p) {
    // -1 means no kind seen yet. None cells are skipped, so none, "a", none passes and a position
    // holding only none does too, while none, "a", 5 raises at the 5.
    int seen = -1;
    for (const auto& row : rows) {
      const Value& v = row.as_block().values()[p];
      if (v.is_none()) continue;
      int k = kind_class(v);
      if (seen == -1)
        seen = k;
      else if (seen != k)
        raise_odbc(ErrorId::NotSameType);
    }
  }
}

// Set-words are kept even when spelled like none or true, since they name fields. Count and order
// stay the same, so assign_fields can still read the result in pairs. The argument must already be
// a block.
Value evaluate_assignments(const Value& block) {
  std::vector<Value> out;
  for (const auto& v : block.as_block().values()) out.push_back(v.is_set_word() ? v : evaluate(v));
  return Value::block(std::move(out));
}

}  // namespace lorvane::odbc
