// The notation reader: text to values in one left-to-right pass. A read either yields the whole
// value or an error with the problem, its 1-based line and column (in characters) and an excerpt;
// it never yields part of a value and never throws.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "store/notation.h"
#include "store/notation_syntax.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

using notation::is_delimiter;
using notation::is_digit;
using notation::is_plain_name;

// Nesting deeper than this is refused: it never occurs in project files, and unbounded nesting
// would exhaust the stack in every recursive walk of the value tree.
constexpr int kMaxDepth = 512;

// The values are the closing characters themselves, so read_sequence can compare one with the
// character it meets; None equals neither ] nor ), which makes a stray closer at the top level an
// error.
enum class Closer : char { None = 0, Bracket = ']', Paren = ')' };

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

// The callers allow at most 4 digits, which keeps the sum far below the range of int. Empty text
// is refused, and leading zeros are accepted: 007 gives 7.
std::optional<int> small_number(std::string_view digits, std::size_t max_length) {
  if (!all_digits(digits) || digits.size() > max_length) return std::nullopt;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Empty parts are kept, so 1..2 split at the dot gives three parts, the middle one empty. The
// parts are views into the text and own nothing.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return days[static_cast<std::size_t>(month - 1)];
}

std::optional<int> month_from_name(std::string_view name) {
  static constexpr std::array<std::string_view, 12> names{
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  std::string folded = fold_case(name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (folded == names[i] || (folded.size() == 3 && names[i].substr(0, 3) == folded))
      return static_cast<int>(i + 1);
  }
  return std::nullopt;
}

// h:mm or h:mm:ss
bool parse_time_of_day(std::string_view text, TimeOfDay& out) {
  auto parts = split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int fields[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The hour may have one digit, the minutes and seconds need two: 9:05 is read, 9:5 is refused.
    if (i > 0 && parts[i].size() != 2) return false;
    auto n = small_number(parts[i], 2);
    if (!n) return false;
    fields[i] = *n;
  }
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
  out.hour = static_cast<std::uint8_t>(fields[0]);
  out.minute = static_cast<std::uint8_t>(fields[1]);
  out.second = static_cast<std::uint8_t>(fields[2]);
  return true;
}

// 2024-01-31 or 31-Jan-2024, optionally followed by /10:30 or /10:30:15.
bool parse_date(std::string_view text, Date& out) {
  std::string_view day_part = text;
  std::string_view time_part;
  if (auto slash = text.find('/'); slash != std::string_view::npos) {
    day_part = text.substr(0, slash);
    time_part = text.substr(slash + 1);
    if (time_part.empty()) return false;
  }
  auto fields = split(day_part, '-');
  if (fields.size() != 3) return false;
  std::optional<int> year, month, day;
  // The length of the first field decides the order: 2024-01-31 starts with the year, 31-Jan-2024
  // with the day. Five digits also come here and are refused by the limit of 4.
  if (fields[0].size() >= 4) {
    year = small_number(fields[0], 4);
    month = small_number(fields[1], 2);
    day = small_number(fields[2], 2);
  } else {
    day = small_number(fields[0], 2);
    month = all_digits(fields[1]) ? small_number(fields[1], 2) : month_from_name(fields[1]);
    year = fields[2].size() == 4 ? small_number(fields[2], 4) : std::nullopt;
  }
  // The tests run from left to right, so the values are present and the month is in range by the
  // time days_in_month indexes its table with it. 29-Feb-2023 fails on the last test, because that
  // month has 28 days.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
      *day > days_in_month(*year, *month))
    return false;
  Date date;
  date.year = *year;
  date.month = static_cast<std::uint8_t>(*month);
  date.day = static_cast<std::uint8_t>(*day);
  if (!time_part.empty()) {
    TimeOfDay time;
    if (!parse_time_of_day(time_part, time)) return false;
    date.has_time = true;
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
  }
  out = date;
  return true;
}

// Needs three parts or more, as 1.2 is a decimal number; the upper limit is the capacity of the
// array in Tuple. A part is 0 to 255 in at most three digits.
bool parse_tuple(std::string_view text, Tuple& out) {
  auto parts = split(text, '.');
  if (parts.size() < 3 || parts.size() > out.parts.size()) return false;
  Tuple tuple;
  tuple.size = static_cast<std::uint8_t>(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto n = small_number(parts[i], 3);
    if (!n || *n > 255) return false;
    tuple.parts[i] = static_cast<std::uint8_t>(*n);
  }
  out = tuple;
  return true;
}

// std::from_chars takes a minus sign but no plus, so a plus is removed first. The whole text has
// to be consumed, and a number beyond the range of double, such as 1e999, is refused.
bool parse_double(std::string_view text, double& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Optional sign, digits, then an optional fraction and exponent; true when well formed.
bool is_decimal_number(std::string_view text, bool& is_float) {
  // The scan stops at the first character that does not fit, and the last line requires that to be
  // the end. For 1.2.3 it stops at the second dot and for 2024-01-31 at the first hyphen, so
  // read_number goes on to the other forms.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits_start) return false;
  is_float = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fraction_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == fraction_start) return false;
    is_float = true;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exponent_start) return false;
    is_float = true;
  }
  return i == text.size();
}

// A recursive-descent reader over a view of the text, which must outlive it. pos_ is the byte
// offset of the next unread character and is shared by the read methods. One that returns false
// has recorded the problem through fail, and its callers return at once; read_number is the
// exception and leaves the report to read_token.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  // Reads every value of the text; false (with error()) on malformed text.
  bool read_all(std::vector<Value>& values) {
    return read_sequence(Closer::None, 0, values, nullptr);
  }

  // Call it only after read_all has returned false: error_ is empty until then, and the error is
  // moved out.
  ReadError take_error() { return std::move(*error_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::optional<ReadError> error_;

  bool at_end() const { return pos_ >= text_.size(); }
  // Past the end it gives a zero character, which the text may also contain, so loops that run to
  // the end test at_end as well.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  // Returns false so that a caller can report and leave in one statement. The line and column are
  // worked out here from the byte offset, so reading itself keeps no line count.
  bool fail(std::string problem, std::size_t at) {
    ReadError error;
    error.problem = std::move(problem);
    error.line = 1;
    error.column = 1;
    for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
      // UTF-8 continuation bytes do not count toward the column: in é ] the bracket is at byte
      // offset 3, yet in column 3 rather than 4.
      auto c = static_cast<unsigned char>(text_[i]);
      if (c == '\n') {
        ++error.line;
        error.column = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++error.column;
      }
    }
    std::size_t end = at;
    std::size_t characters = 0;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') {
      auto c = static_cast<unsigned char>(text_[end]);
      // The excerpt stops before its 25th character, at a lead byte, so a multi-byte character is
      // not cut in half.
      if ((c & 0xC0) != 0x80 && ++characters > 24) break;
      ++end;
    }
    error.near = at < text_.size() ? std::string(text_.substr(at, end - at)) : "end of text";
    error_ = std::move(error);
    return false;
  }

  // Skips blanks and comments; true when a line feed was passed.
  bool skip_space() {
    bool line_feed = false;
    while (!at_end()) {
      char c = peek();
      if (c == '\n') {
        line_feed = true;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == ';') {
        while (!at_end() && peek() != '\n') ++pos_;
      } else {
        break;
      }
    }
    return line_feed;
  }

  // Reads values up to the closer (or the end of the text for Closer::None). `starts`, when
  // given, receives the offset of each value (map keys are checked against them).
  bool read_sequence(Closer closer, std::size_t open_at, std::vector<Value>& values,
                     std::vector<std::size_t>* starts) {
    // Remembers a line feed until the next value takes it as its mark: in a, line feed, b the mark
    // goes to b. A line feed before the closer marks nothing.
    bool pending_line_feed = false;
    while (true) {
      if (skip_space()) pending_line_feed = true;
      if (at_end()) {
        if (closer == Closer::Bracket) return fail("missing ] (block not closed)", open_at);
        if (closer == Closer::Paren) return fail("missing ) (not closed)", open_at);
        return true;
      }
      char c = peek();
      if (c == ']' || c == ')') {
        if (static_cast<char>(closer) == c) {
          ++pos_;
          return true;
        }
        return fail(std::string("unexpected ") + c, pos_);
      }
      // With this and the tests above, read_value starts at a character that opens a value or
      // belongs to a token, so each round of the loop that goes on moves pos_ forward.
      if (c == '}') return fail("unexpected }", pos_);
      std::size_t start = pos_;
      Value value;
      if (!read_value(value)) return false;
      value.set_new_line(pending_line_feed);
      pending_line_feed = false;
      values.push_back(std::move(value));
      if (starts) starts->push_back(start);
    }
  }

  bool read_nested(Closer closer, std::vector<Value>& values,
                   std::vector<std::size_t>* starts = nullptr) {
    std::size_t open_at = pos_;
    // depth_ counts the blocks, parens and maps open at this point: 512 may be nested and the
    // 513th is refused.
    if (depth_ >= kMaxDepth) return fail("nesting too deep", open_at);
    // A map opens with the two characters #( and closes like a paren, so the first character tells
    // how much to skip.
    pos_ += closer == Closer::Paren && peek() == '#' ? 2 : 1;
    ++depth_;
    bool ok = read_sequence(closer, open_at, values, starts);
    --depth_;
    return ok;
  }

  // Chooses by the first character, and for # and % by the second as well; what no case claims is
  // a token. Nested values come back here through read_nested and read_sequence.
  bool read_value(Value& out) {
    char c = peek();
    switch (c) {
      case '[': {
        std::vector<Value> values;
        if (!read_nested(Closer::Bracket, values)) return false;
        out = Value::block(std::move(values));
        return true;
      }
      case '(': {
        std::vector<Value> values;
        if (!read_nested(Closer::Paren, values)) return false;
        out = Value::paren(std::move(values));
        return true;
      }
      case '"':
      case '{': {
        std::string text;
        if (!read_string(text)) return false;
        out = Value::string(std::move(text));
        return true;
      }
      case '#':
        if (peek(1) == '(') return read_map(out);
        if (peek(1) == '"') return read_char(out);
        if (peek(1) == '{') return read_binary(out);
        return read_token(out);
      case '%':
        if (peek(1) == '"' || peek(1) == '{') {
          ++pos_;
          std::string text;
          if (!read_string(text)) return false;
          out = Value::file(std::move(text));
          return true;
        }
        return read_token(out);
      default:
        return read_token(out);
    }
  }

  // One caret escape at pos_ (which holds the caret); appends the character.
  bool read_escape(std::string& text) {
    std::size_t caret = pos_;
    ++pos_;
    if (at_end()) return fail("caret at the end of the text", caret);
    char e = peek();
    ++pos_;
    switch (e) {
      case '"':
        text += '"';
        return true;
      case '/':
        text += '\n';
        return true;
      case '-':
        text += '\t';
        return true;
      case '^':
        text += '^';
        return true;
      case '{':
        text += '{';
        return true;
      case '}':
        text += '}';
        return true;
      case '(': {
        // The scan gives up after seven characters, enough for the size test to refuse a code that
        // is too long without running through the rest of the text.
        std::size_t start = pos_;
        while (!at_end() && peek() != ')' && pos_ - start <= 6) ++pos_;
        std::string_view hex = text_.substr(start, pos_ - start);
        if (at_end() || peek() != ')' || hex.empty() || hex.size() > 6)
          return fail("invalid escape ^(...)", caret);
        std::uint32_t code = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
        // Surrogates are refused along with codes above 10FFFF, as UTF-8 can encode neither. ^(41)
        // gives A, ^(D800) is an error.
        if (ec != std::errc() || end != hex.data() + hex.size() || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
          return fail("invalid escape ^(...)", caret);
        ++pos_;
        append_utf8(text, static_cast<char32_t>(code));
        return true;
      }
      default:
        return fail("invalid escape", caret);
    }
  }

  // A double-quoted or braced string at pos_.
  bool read_string(std::string& text) {
    std::size_t open_at = pos_;
    bool braced = peek() == '{';
    ++pos_;
    // Counts open braces, so {a{b}c} gives the text a{b}c: the inner pair is kept as text, and the
    // brace that brings the count to 0 ends the string.
    int depth = 1;
    while (true) {
      if (at_end())
        return fail(braced ? "missing } (string not closed)" : "missing \" (string not closed)",
                    open_at);
      char c = peek();
      // Escapes are handled before the closing test, so an escaped quote does not end the string
      // and an escaped brace leaves the depth alone.
      if (c == '^') {
        if (!read_escape(text)) return false;
        continue;
      }
      ++pos_;
      if (braced) {
        if (c == '{') {
          ++depth;
        } else if (c == '}' && --depth == 0) {
          return true;
        }
      } else {
        if (c == '"') return true;
        // Stopping at the line feed reports a forgotten closing quote where the string opened and
        // keeps it from swallowing the lines below; the braced form may span lines.
        if (c == '\n') return fail("line break in a double-quoted string", open_at);
      }
      text += c;
    }
  }

  // Reads the string form first, escapes included, and then requires its text to be exactly one
  // UTF-8 character: the empty #"" and #"ab" are both refused.
  bool read_char(Value& out) {
    std::size_t start = pos_;
    ++pos_;  // '#'
    std::string text;
    if (!read_string(text)) return false;
    char32_t code = 0;
    std::size_t length = notation::decode_utf8(text, 0, code);
    if (length == 0 || length != text.size()) return fail("invalid character", start);
    out = Value::character(code);
    return true;
  }

  bool read_binary(Value& out) {
    std::size_t start = pos_;
    pos_ += 2;
    std::vector<std::uint8_t> bytes;
    // Holds the first digit of a byte until its second arrives, and is -1 otherwise. For 4A it
    // holds 4, then 4 * 16 + 10 gives the byte 74. A digit still held at the closing brace is an
    // error.
    int pending = -1;
    while (true) {
      if (at_end()) return fail("missing } (binary not closed)", start);
      char c = peek();
      ++pos_;
      if (c == '}') break;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      int digit = -1;
      if (is_digit(c)) digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return fail("invalid binary", start);
      if (pending < 0) {
        pending = digit;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
        pending = -1;
      }
    }
    if (pending >= 0) return fail("invalid binary", start);
    out = Value::binary(std::move(bytes));
    return true;
  }

  bool read_map(Value& out) {
    std::vector<Value> values;
    std::vector<std::size_t> starts;
    if (!read_nested(Closer::Paren, values, &starts)) return false;
    // An odd count means at least one value, so starts.back() exists and is the offset of the key
    // left alone.
    if (values.size() % 2 != 0) return fail("map key without a value", starts.back());
    Value map = Value::empty_map();
    for (std::size_t i = 0; i < values.size(); i += 2) {
      const Value& key = values[i];
      if (!key.is_any_word() && !key.is_string() && !key.is_integer())
        return fail("invalid map key", starts[i]);
      Value value = values[i + 1];
      value.set_new_line(false);
      map.as_map().put(key, std::move(value));
    }
    out = std::move(map);
    return true;
  }

  // A token of non-delimiter characters: a number, date, tuple, time, word of any kind, issue,
  // file or path.
  bool read_token(Value& out) {
    // The order of the tests matters: numbers come first so that the slash and colon in
    // 2024-01-31/10:30 stay with the date, and the prefixes come before the search for a slash.
    std::size_t start = pos_;
    while (!at_end() && !is_delimiter(peek())) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    char first = token.empty() ? '\0' : token[0];
    // A sign counts only with a digit behind it: -5 is a number, while - and -x are words.
    bool numeric = is_digit(first) ||
                   ((first == '+' || first == '-') && token.size() > 1 && is_digit(token[1]));
    if (numeric) {
      if (read_number(token, out)) return true;
      return fail("invalid number", start);
    }
    if (first == '%') {
      if (token.size() == 1) return fail("empty file name", start);
      out = Value::file(std::string(token.substr(1)));
      return true;
    }
    if (first == '#') {
      if (!notation::is_issue_text(token.substr(1))) return fail("invalid issue", start);
      out = Value::issue(token.substr(1));
      return true;
    }
    // The operator words / and // (remainder) of code blocks.
    if (token == "/" || token == "//") {
      out = Value::word(token);
      return true;
    }
    if (first == '/') {
      if (!is_plain_name(token.substr(1))) return fail("invalid refinement", start);
      out = Value::refinement(token.substr(1));
      return true;
    }
    if (first == '\'') {
      if (!is_plain_name(token.substr(1))) return fail("invalid lit-word", start);
      out = Value::lit_word(token.substr(1));
      return true;
    }
    if (first == ':') {
      if (!is_plain_name(token.substr(1))) return fail("invalid get-word", start);
      out = Value::get_word(token.substr(1));
      return true;
    }
    if (token.find('/') != std::string_view::npos) {
      // The token stops at delimiters, but a path may hold parens: a/(x)/c was cut to a/. So
      // read_path starts again from the first character.
      pos_ = start;
      return read_path(out);
    }
    if (!token.empty() && token.back() == ':') {
      if (!is_plain_name(token.substr(0, token.size() - 1))) return fail("invalid set-word", start);
      out = Value::set_word(token.substr(0, token.size() - 1));
      return true;
    }
    if (!is_plain_name(token)) return fail("invalid word", start);
    out = Value::word(token);
    return true;
  }

  // Tries the forms in order: infinity, integer or float, date, time, tuple. The date is tested
  // before the time because a date may carry a time with colons in it.
  bool read_number(std::string_view token, Value& out) {
    // Infinities as the writer spells them; a NaN is refused (it equals nothing, itself included).
    if (token == "1.#INF" || token == "-1.#INF") {
      double infinity = std::numeric_limits<double>::infinity();
      out = Value::number(token[0] == '-' ? -infinity : infinity);
      return true;
    }
    bool is_float = false;
    if (is_decimal_number(token, is_float)) {
      if (!is_float) {
        // std::from_chars refuses a plus sign here too. Reading into 64 bits lets the range test
        // see values just beyond 32 bits: 2147483647 stays an integer, 2147483648 goes on to
        // become a float.
        std::string_view digits = token[0] == '+' ? token.substr(1) : token;
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size() &&
            value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
          out = Value::integer(static_cast<std::int32_t>(value));
          return true;
        }
      }
      // A float, or an integer literal too large for 32 bits.
      double number = 0;
      if (!parse_double(token, number)) return false;
      out = Value::number(number);
      return true;
    }
    if (token.find('-', 1) != std::string_view::npos) {
      Date date;
      if (!parse_date(token, date)) return false;
      out = Value::date(date);
      return true;
    }
    if (token[0] == '+' || token[0] == '-') return false;
    if (token.find(':') != std::string_view::npos) {
      TimeOfDay time;
      if (!parse_time_of_day(token, time)) return false;
      out = Value::time(time);
      return true;
    }
    Tuple tuple;
    if (!parse_tuple(token, tuple)) return false;
    out = Value::tuple(tuple);
    return true;
  }

  // One part of a path: a name or a number.
  bool path_part(std::string_view text, std::size_t at, Value& out) {
    if (all_digits(text)) {
      std::int32_t number = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      // A number too large for 32 bits is refused here, where read_number would turn it into a
      // float.
      if (ec != std::errc() || end != text.data() + text.size()) return fail("invalid path", at);
      out = Value::integer(number);
      return true;
    }
    if (!is_plain_name(text)) return fail("invalid path", at);
    out = Value::word(text);
    return true;
  }

  // a/b/c, with numbers and parens as parts after the first: a/1/(x)/c
  bool read_path(Value& out) {
    std::size_t start = pos_;
    std::vector<Value> parts;
    while (true) {
      if (!parts.empty() && peek() == '(') {
        std::vector<Value> values;
        if (!read_nested(Closer::Paren, values)) return false;
        parts.push_back(Value::paren(std::move(values)));
      } else {
        std::size_t part_start = pos_;
        while (!at_end() && !is_delimiter(peek()) && peek() != '/') ++pos_;
        Value part;
        if (!path_part(text_.substr(part_start, pos_ - part_start), start, part)) return false;
        if (parts.empty() && !part.is_word()) return fail("invalid path", start);
        parts.push_back(std::move(part));
      }
      if (peek() != '/') break;
      ++pos_;
      // A slash must be followed directly by a part, so a/ is refused both at the end of the text
      // and before a blank.
      if (at_end() || (is_delimiter(peek()) && peek() != '(')) return fail("invalid path", start);
    }
    // This concerns a paren part: a name part runs up to a slash, a delimiter or the end, but
    // a/(x)b would otherwise leave b touching the path.
    if (!at_end() && !is_delimiter(peek())) return fail("invalid path", start);
    out = Value::path(std::move(parts));
    return true;
  }
};

// Text with no values gives an empty block, and several values give a block in both modes;
// as_block makes a difference just for a single value.
ReadResult read_values(std::string_view text, bool as_block) {
  Reader reader(text);
  std::vector<Value> values;
  ReadResult result;
  if (!reader.read_all(values)) {
    result.error = reader.take_error();
    return result;
  }
  if (!as_block && values.size() == 1) {
    // A lone value has no enclosing block, so its line-break mark means nothing.
    result.value = std::move(values.front());
    result.value.set_new_line(false);
    return result;
  }
  result.value = Value::block(std::move(values));
  return result;
}

}  // namespace

// The position and excerpt are left out when line is not positive; fail sets it to 1 or more.
std::string ReadError::text() const {
  std::string out;
  if (!file.empty()) out = file + ": ";
  out += problem;
  if (line > 0)
    out += " at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + near;
  return out;
}

ReadResult read(std::string_view text) {
  return read_values(text, false);
}
// On success the result is a block even for one value: 5 gives a block holding 5, where read gives
// the integer itself.
ReadResult read_as_block(std::string_view text) {
  return read_values(text, true);
}

}  // namespace lorvane
