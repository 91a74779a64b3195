/*
 * Turns values, names and rows into pieces of SQL text that the statement generators join
 * together. Values take one of two routes: append_sql_literal writes into the caller's string,
 * while sql_literal returns a new one and also serves the first as its fallback for the less
 * frequent kinds. Text that needs quoting, whether a value or a name, ends in append_doubled or
 * its known-text counterpart, and only the quote character differs. The functions keep no state
 * between calls, so their order is up to the caller.
 */
#include "output/sql_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "output/outgoing_text.h"
#include "store/notation.h"
#include "store/shortest_float.h"

namespace lorvane {
namespace {

// Appends the text in quotes, each quote inside doubled. A NUL or an ill-formed byte never
// reaches SQL text: either would let the clients that run the text take part of a value for
// statements.
void append_doubled(std::string& out, std::string_view text, char quote) {
  append_quoted_outgoing(out, text, quote);
}

std::string doubled(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  append_doubled(out, text, quote);
  return out;
}

// Takes unsigned char because a plain char may be signed, and bytes from 0x80 up would then be
// negative and fail the last test. Those bytes count as letters, so a UTF-8 name passes without
// being decoded.
bool is_identifier_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool is_identifier_part(unsigned char c) {
  return is_identifier_start(c) || (c >= '0' && c <= '9');
}

bool is_single_identifier(std::string_view part) {
  if (part.empty() || !is_identifier_start(static_cast<unsigned char>(part.front()))) return false;
  for (char c : part) {
    if (!is_identifier_part(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A date without a time returns early, so its fraction and zone are not looked at.
std::string iso_date_text(const Date& d) {
  std::string text = fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
  if (!d.has_time) return text;
  text += fmt::format(" {:02}:{:02}:{:02}", d.hour, d.minute, d.second);
  if (d.nanosecond != 0) {
    // Padding to nine digits keeps the leading zeros: 5000000 ns becomes "005000000", then "005"
    // after trimming. The trimming loop needs a non-zero digit to stop at, which the test above
    // guarantees.
    std::string fraction = fmt::format("{:09}", d.nanosecond);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  if (d.has_zone) {
    // The sign is taken off first because hours alone would lose it: -30 minutes has zero hours
    // but must read "-00:30", and -330 reads "-05:30".
    const int minutes = d.zone_minutes < 0 ? -d.zone_minutes : d.zone_minutes;
    text +=
        fmt::format("{}{:02}:{:02}", d.zone_minutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  return text;
}

// A finite float as its written form gives it: the shortest text that reads back as the same
// number, always with a decimal point (12.0, 1.0e+300).
void append_float_text(std::string& out, double d) {
  char buffer[40];
  out.append(buffer, pointed_float_chars(buffer, d));
}

}  // namespace

std::string sql_quoted_text(std::string_view text) {
  return doubled(text, '\'');
}

// The result is neither quoted nor doubled; sql_literal passes it through sql_quoted_text before
// it enters a statement.
std::string sql_value_text(const Value& v) {
  if (v.is(Kind::Date)) return iso_date_text(v.as_date());
  return form(v);
}

// Must give the same literals as sql_literal, so a change to a kind handled in both switches
// belongs in both.
void append_sql_literal(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::String:
    case Kind::File:
      // The text as it is (what sql_value_text gives for these kinds), quoted.
      if (v.known_outgoing_text()) {
        append_quoted_known_outgoing(out, v.text(), '\'');
      } else {
        append_doubled(out, v.text(), '\'');
      }
      return;
    case Kind::Integer: {
      // A 32-bit integer takes at most 11 characters ("-2147483648"), so the conversion cannot run
      // out of room and its error code is not read.
      char buffer[16];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.as_integer());
      out.append(buffer, result.ptr);
      return;
    }
    case Kind::Float:
      // SQL has no literal for infinities or NaN.
      if (std::isfinite(v.as_float())) {
        append_float_text(out, v.as_float());
      } else {
        out += "NULL";
      }
      return;
    case Kind::None:
      out += "NULL";
      return;
    case Kind::Logic:
      out += v.as_logic() ? "true" : "false";
      return;
    default:
      out += sql_literal(v);
  }
}

std::string sql_literal(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return "NULL";
    case Kind::Integer:
    case Kind::Logic:
      return form(v);
    case Kind::Float:
      // SQL has no literal for infinities or NaN.
      return std::isfinite(v.as_float()) ? form(v) : "NULL";
    default:
      return sql_quoted_text(sql_value_text(v));
  }
}

std::string sql_column_name(std::string_view name) {
  return doubled(name, '"');
}

// Tests each part between dots. "a.b" passes, while "a..b" and "a." fail on an empty part. For the
// last part the count computed from npos is larger than what remains, and substr cuts it at the
// end of the name.
bool is_plain_sql_identifier(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    if (!is_single_identifier(name.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The identifier test accepts bytes from 0x80 up without checking that they form valid UTF-8,
// hence the second condition before a name goes out unquoted. A name that fails is quoted whole,
// so a dot in it becomes part of one identifier.
std::string sql_table_name(std::string_view name) {
  return is_plain_sql_identifier(name) && is_outgoing_text(name) ? std::string(name)
                                                                 : sql_column_name(name);
}

std::string sql_column_list(const std::vector<std::string>& names) {
  std::string out = "(";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += sql_column_name(names[i]);
  }
  return out + ")";
}

std::string generate_values_placeholder(std::size_t count) {
  std::string out = "(";
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ",?";
  return out + ")";
}

// An empty list gives no clause because SET needs at least one assignment.
std::optional<std::string> generate_do_update_part(const std::vector<std::string>& columns) {
  if (columns.empty()) return std::nullopt;
  std::string out = "\n DO UPDATE SET";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ",";
    const std::string quoted = sql_column_name(columns[i]);
    out.append(" ").append(quoted).append(" = EXCLUDED.").append(quoted);
  }
  return out;
}

// Values follow the order of the row, so the row must match the column list it is paired with.
void append_sql_values_with_round_brackets(std::string& out, const Block& row) {
  out += '(';
  for (std::size_t i = 0; i < row.values().size(); ++i) {
    if (i > 0) out += ", ";
    append_sql_literal(out, row.values()[i]);
  }
  out += ')';
}

std::string block_to_sql_values_with_round_brackets(const Block& row) {
  std::string out;
  append_sql_values_with_round_brackets(out, row);
  return out;
}

std::string block_to_quoted_round_brackets(const Block& items, QuoteOptions options) {
  const char quote = options.style == QuoteStyle::Double ? '"' : '\'';
  std::string out;
  for (std::size_t i = 0; i < items.values().size(); ++i) {
    const Value& item = items.values()[i];
    if (i > 0) out += ", ";
    // NoQuote leaves every item bare whatever ignore_scalars says; with the other styles,
    // ignore_scalars exempts only items that are not strings.
    const bool bare =
        options.style == QuoteStyle::NoQuote || (options.ignore_scalars && !item.is_string());
    if (bare) {
      out += form(item);
    } else {
      out += quote;
      out += write(item);
      out += quote;
    }
  }
  // An empty block gives "()", or an empty string with no_brackets.
  return options.no_brackets ? out : "(" + out + ")";
}

}  // namespace lorvane
