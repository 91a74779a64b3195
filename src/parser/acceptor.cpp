/*
 * Interprets a block of values as a small expression language and returns the value of its last
 * expression. The Evaluator walks the block with a position that each primary moves forward; words
 * and paths are looked up in a table of built-ins, whose functions receive evaluated arguments and
 * may call back into the Evaluator to run blocks. Limits on steps, nesting and sizes bound the
 * work. Anything that goes wrong throws, and the entry point at the end turns that into none, so a
 * caller sees either a plain scalar or none.
 */
#include "parser/acceptor.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "parser/casting.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

constexpr int kMaxDepth = 64;
// Nested calls (a function whose argument is a call, and so on): bounded so that a long chain
// such as `not not not ...` fails instead of running out of stack.
constexpr int kMaxCallDepth = 512;
// The limit is 1048576 bytes, and a text of exactly that size still passes.
constexpr std::size_t kMaxTextBytes = 1 << 20;
constexpr std::size_t kMaxBlockSize = 1 << 14;
// Counted over one whole evaluation, nested blocks included.
constexpr long kMaxSteps = 100000;

// Any failure of an acceptor: the acceptor then yields nothing.
struct AcceptorFailure {};

[[noreturn]] void fail() {
  throw AcceptorFailure{};
}

// Only none and false are falsy; 0 and an empty string count as true.
bool is_truthy(const Value& v) {
  return !(v.is_none() || (v.is_logic() && !v.as_logic()));
}

const std::string& text_of(const Value& v) {
  if (!v.is_string()) fail();
  return v.as_string();
}

std::int64_t integer_of(const Value& v) {
  if (v.is_integer()) return v.as_integer();
  if (v.is_float()) {
    // Only a float within the 64-bit integers has an integer part to take.
    const double d = v.as_float();
    // The upper bound is exclusive because 2^63 itself does not fit in 64 bits. NaN fails both
    // comparisons and so falls through to the failure. The cast drops the fraction: 2.9 gives 2
    // and -2.9 gives -2.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<std::int64_t>(d);
  }
  fail();
}

Value checked_text(std::string s) {
  if (s.size() > kMaxTextBytes) fail();
  return Value::string(std::move(s));
}

Value checked_integer(std::int64_t i) {
  // Integer values have 32 bits, so a larger result goes on as a float: 2147483647 + 1 becomes
  // 2147483648.0 instead of wrapping.
  if (i < INT32_MIN || i > INT32_MAX) return Value::number(static_cast<double>(i));
  return Value::integer(static_cast<std::int32_t>(i));
}

// Maps one code point to one code point, so the number of characters stays the same while the
// number of bytes may change.
std::string map_case(std::string_view text, bool upper) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = decode_utf8(text, pos);
    const auto mapped = upper ? utf8proc_toupper(static_cast<utf8proc_int32_t>(c))
                              : utf8proc_tolower(static_cast<utf8proc_int32_t>(c));
    append_utf8(out, static_cast<char32_t>(mapped));
  }
  return out;
}

// Byte offset of the first occurrence of `needle` in `text` at or after `from`, letter case
// ignored; npos when absent.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  const std::string folded_needle = fold_case(needle);
  for (std::size_t pos = from; pos < text.size();) {
    // The window at pos holds as many characters as the needle, since the two letter cases of a
    // character may differ in byte length. For "ab" in "xAB" the windows are "xA" and then "AB",
    // which matches at offset 1.
    std::size_t end = pos;
    std::size_t chars = 0;
    const std::size_t needle_chars = utf8_length(needle);
    while (end < text.size() && chars < needle_chars) {
      decode_utf8(text, end);
      ++chars;
    }
    if (chars == needle_chars && fold_case(text.substr(pos, end - pos)) == folded_needle)
      return pos;
    decode_utf8(text, pos);
  }
  return std::string_view::npos;
}

bool is_blank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trim_text(std::string_view s, bool head, bool tail) {
  // Working on bytes is enough: the blanks are ASCII, and no byte of a longer UTF-8 sequence
  // equals one of them.
  std::size_t b = 0;
  std::size_t e = s.size();
  if (head) {
    while (b < e && is_blank(static_cast<unsigned char>(s[b]))) ++b;
  }
  if (tail) {
    while (e > b && is_blank(static_cast<unsigned char>(s[e - 1]))) --e;
  }
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t start = pos;
    decode_utf8(s, pos);
    out.emplace_back(s.substr(start, pos - start));
  }
  return out;
}

Value pick_of(const Value& series, std::int64_t n) {
  // Positions count from 1. One before the start or past the end gives none, not a failure; only a
  // value that is neither string nor block fails.
  if (n < 1) return Value();
  if (series.is_string()) {
    const auto chars = characters(series.as_string());
    return static_cast<std::size_t>(n) <= chars.size() ? Value::string(chars[n - 1]) : Value();
  }
  if (series.is_block()) {
    const auto& v = series.as_block().values();
    return static_cast<std::size_t>(n) <= v.size() ? v[n - 1] : Value();
  }
  fail();
}

std::size_t length_of(const Value& v) {
  // Characters, not bytes, so the result agrees with the positions pick_of accepts.
  if (v.is_string()) return utf8_length(v.as_string());
  if (v.is_block()) return v.as_block().size();
  fail();
}

std::optional<double> number_of_text(const std::string& s) {
  const auto cast = cast_value(CastAction::ToFloat, Value::string(s));
  if (!cast) return std::nullopt;
  return cast->as_float();
}

// Returns -1, 0 or 1. Integers and floats mix freely, strings compare with letter case folded, so
// "abc" and "ABC" give 0, and a string against a number fails.
int compare_values(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.as_float();
    const double y = b.as_float();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.is_string() && b.is_string()) {
    const std::string x = fold_case(a.as_string());
    const std::string y = fold_case(b.as_string());
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  fail();
}

// Counts one level of nesting for as long as it lives; a level beyond `limit` fails.
class DepthGuard {
 public:
  DepthGuard(int& depth, int limit) : depth_(depth) {
    if (++depth_ > limit) {
      // The destructor does not run for an object whose constructor throws, so the level has to be
      // given back here.
      --depth_;
      fail();
    }
  }
  ~DepthGuard() { --depth_; }
  // A copy would lower the count twice. enter_block can still return a guard by value, as C++17
  // builds it directly in the caller's variable.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

enum class Operator {
  Add,
  Subtract,
  Multiply,
  Divide,
  Remainder,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessOrEqual,
  GreaterOrEqual,
  And,
  Or,
};

// "//" is the remainder, not a whole-number division: 7 // 3 gives 1.
constexpr std::pair<std::string_view, Operator> kOperatorSpellings[] = {
    {"+", Operator::Add},
    {"-", Operator::Subtract},
    {"*", Operator::Multiply},
    {"/", Operator::Divide},
    {"//", Operator::Remainder},
    {"=", Operator::Equal},
    {"<>", Operator::NotEqual},
    {"<", Operator::Less},
    {">", Operator::Greater},
    {"<=", Operator::LessOrEqual},
    {">=", Operator::GreaterOrEqual},
    {"and", Operator::And},
    {"or", Operator::Or}};

// An infix operator: a word spelled exactly so (letter case counts: `AND` is no operator), found
// by the spelling's own id.
std::optional<Operator> operator_of(const Value& v) {
  if (!v.is_word()) return std::nullopt;
  // Filled once, on first use; entry i belongs to row i of kOperatorSpellings, which the search
  // below relies on.
  static const auto kIds = [] {
    std::array<std::uint32_t, std::size(kOperatorSpellings)> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = intern(kOperatorSpellings[i].first)->id;
    return ids;
  }();
  const std::uint32_t id = v.symbol().id;
  for (std::size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == id) return kOperatorSpellings[i].second;
  }
  return std::nullopt;
}

Value arithmetic(Operator op, const Value& a, const Value& b) {
  if (!a.is_number() || !b.is_number()) fail();
  const bool ints = a.is_integer() && b.is_integer();
  if (op == Operator::Add || op == Operator::Subtract || op == Operator::Multiply) {
    if (ints) {
      // Widened to 64 bits first: the product of two 32-bit integers always fits there, and
      // checked_integer then decides on the kind of the result.
      const std::int64_t x = a.as_integer();
      const std::int64_t y = b.as_integer();
      return checked_integer(op == Operator::Add        ? x + y
                             : op == Operator::Subtract ? x - y
                                                        : x * y);
    }
    // One float operand makes the result a float, even a whole one: 1 + 1.0 gives 2.0.
    const double x = a.as_float();
    const double y = b.as_float();
    return Value::number(op == Operator::Add ? x + y : op == Operator::Subtract ? x - y : x * y);
  }
  // Covers both division and remainder, and must come before the integer % below, which is
  // undefined for a zero divisor.
  if (b.as_float() == 0.0) fail();
  if (op == Operator::Divide) {
    // In 64 bits: the smallest integer divided by -1 does not fit in 32.
    if (ints && static_cast<std::int64_t>(a.as_integer()) % b.as_integer() == 0) {
      // An exact quotient stays an integer, 6 / 3 giving 2, while 7 / 2 falls through to the float
      // 3.5.
      return checked_integer(static_cast<std::int64_t>(a.as_integer()) / b.as_integer());
    }
    return Value::number(a.as_float() / b.as_float());
  }
  // Operator::Remainder
  if (ints)
    return Value::integer(
        static_cast<std::int32_t>(static_cast<std::int64_t>(a.as_integer()) % b.as_integer()));
  // The result takes the sign of the left operand, as with integers: -7 // 3 gives -1 and -7.5 //
  // 2 gives -1.5.
  return Value::number(std::fmod(a.as_float(), b.as_float()));
}

Value apply_operator(Operator op, const Value& a, const Value& b) {
  switch (op) {
    case Operator::Equal:
      // Unlike the ordering operators, equality does not go through compare_values, so different
      // kinds do not fail there.
      return Value::logic(equal(a, b));
    case Operator::NotEqual:
      return Value::logic(!equal(a, b));
    case Operator::Less:
      return Value::logic(compare_values(a, b) < 0);
    case Operator::Greater:
      return Value::logic(compare_values(a, b) > 0);
    case Operator::LessOrEqual:
      return Value::logic(compare_values(a, b) <= 0);
    case Operator::GreaterOrEqual:
      return Value::logic(compare_values(a, b) >= 0);
    case Operator::And:
      // Both operands were evaluated before this call, so a failure on the right counts even when
      // the left decides. The built-ins all and any do stop early.
      return Value::logic(is_truthy(a) && is_truthy(b));
    case Operator::Or:
      return Value::logic(is_truthy(a) || is_truthy(b));
    default:
      return arithmetic(op, a, b);
  }
}

// Refinements, as bits of a set.
constexpr unsigned kPart = 1U << 0;
constexpr unsigned kTail = 1U << 1;
constexpr unsigned kAll = 1U << 2;
constexpr unsigned kHead = 1U << 3;

// Sizes the array in Call; the static_assert after the table checks each row against it.
constexpr std::size_t kMaxArguments = 3;

// What a built-in receives: its arguments, evaluated left to right (its own, then one for each
// given refinement that takes one), and the refinements given.
struct Call {
  // Slots beyond the arguments given stay none.
  std::array<Value, kMaxArguments> args;
  unsigned refinements = 0;
  bool has(unsigned refinement) const { return (refinements & refinement) != 0; }
};

// Declared early because the built-ins take an Evaluator while the Evaluator calls them through
// the table.
class Evaluator;
using BuiltinFunction = Value (*)(Evaluator&, Call&);

struct Builtin {
  std::string_view name;
  int arity;
  unsigned refinements;    // the refinements it accepts
  // Must be a subset of refinements. For copy both hold kPart, so copy takes one argument and
  // copy/part two.
  unsigned with_argument;  // those of them that take one more argument
  BuiltinFunction function;
};

const Builtin* builtin_named(std::uint32_t folded_id);
unsigned refinement_of(std::uint32_t folded_id);  // 0 for an unknown refinement

// The folded ids of the words that are values rather than calls.
struct ValueWords {
  std::uint32_t tag_value = intern("tag-value")->folded_id;
  std::uint32_t none = intern("none")->folded_id;
  std::uint32_t yes = intern("true")->folded_id;
  std::uint32_t no = intern("false")->folded_id;
};

const ValueWords& value_words() {
  static const ValueWords kWords;
  return kWords;
}

// The state of one evaluation: the input and the counters for steps, blocks and calls. The
// built-ins get the same object, so blocks they run draw on the same limits. It keeps only a
// reference to the input, which must outlive it.
class Evaluator {
 public:
  explicit Evaluator(const Value& input) : input_(input) {}

  // The value of the last expression of the block.
  Value run(const Block& body) {
    const DepthGuard guard = enter_block();
    // An empty block gives none. Values of earlier expressions are dropped, but a failure in one
    // of them still ends the whole evaluation.
    Value result;
    std::size_t pos = 0;
    while (pos < body.size()) result = expression(body, pos);
    return result;
  }

  // One expression from `pos` on: a primary, then any operators with their right-hand values.
  Value expression(const Block& b, std::size_t& pos) {
    // There is no precedence, operators apply strictly from left to right: 1 + 2 * 3 is 3 * 3, so
    // 9. Parentheses change that, 1 + (2 * 3) being 7.
    Value left = primary(b, pos);
    while (pos < b.size()) {
      const std::optional<Operator> op = operator_of(b.values()[pos]);
      // pos stays on the value that is no operator, where the next expression or the next argument
      // starts.
      if (!op) break;
      ++pos;
      // A primary and not an expression, or the right side would take in all operators that follow
      // and the grouping would turn around.
      const Value right = primary(b, pos);
      step();
      left = apply_operator(*op, left, right);
    }
    return left;
  }

  // One level of block nesting (a block run, the expressions of all and any).
  DepthGuard enter_block() { return DepthGuard(block_depth_, kMaxDepth); }

 private:
  void step() {
    // Each primary and each applied operator costs one step, so 1 + 2 takes three.
    if (++steps_ > kMaxSteps) fail();
  }

  Value primary(const Block& b, std::size_t& pos) {
    step();
    if (pos >= b.size()) fail();  // a missing argument
    // pos moves past the value before anything else, so a call finds its arguments there, and the
    // loops over a block come to an end because each round consumes at least one value.
    const Value& v = b.values()[pos++];
    if (v.is(Kind::Paren)) return run(v.as_block());
    if (v.is(Kind::GetWord) || v.is_word()) {
      // Looked up by folded id, so letter case does not matter here, unlike for operators.
      const std::uint32_t id = v.symbol().folded_id;
      const ValueWords& words = value_words();
      if (id == words.tag_value) return input_;
      // The input is the only value that a get-word can reach.
      if (v.is(Kind::GetWord)) fail();
      if (id == words.none) return Value();
      if (id == words.yes) return Value::logic(true);
      if (id == words.no) return Value::logic(false);
      return call(id, 0, b, pos);
    }
    if (v.is(Kind::Path)) {
      // In copy/part the first item names the built-in and the rest are its refinements. Naming
      // one twice sets the same bit and still takes only one argument.
      const auto& parts = v.as_block().values();
      if (parts.empty() || !parts[0].has_symbol()) fail();
      unsigned refinements = 0;
      for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!parts[i].has_symbol()) fail();
        const unsigned refinement = refinement_of(parts[i].symbol().folded_id);
        if (refinement == 0) fail();
        refinements |= refinement;
      }
      return call(parts[0].symbol().folded_id, refinements, b, pos);
    }
    if (v.is(Kind::LitWord)) return v.with_kind(Kind::Word);
    // Literals stand for themselves. A block comes back unevaluated, which lets if, either, all,
    // any and rejoin decide what of it runs.
    if (v.is_block() || v.is_string() || v.is_number() || v.is_logic() || v.is_none() ||
        v.is(Kind::Char) || v.is(Kind::Issue) || v.is(Kind::Date) || v.is(Kind::Tuple)) {
      return v.is_string() ? Value::string(v.as_string()) : v;
    }
    fail();
  }

  // A built-in with the arguments that follow it.
  Value call(std::uint32_t name, unsigned refinements, const Block& b, std::size_t& pos) {
    const Builtin* builtin = builtin_named(name);
    // Fails for an unknown name and for a refinement that the built-in does not accept, as in
    // trim/part.
    if (builtin == nullptr || (refinements & ~builtin->refinements) != 0) fail();
    // Lives until the built-in returns, so it covers both the nested calls in the arguments and
    // the blocks that the function runs.
    const DepthGuard nested(call_depth_, kMaxCallDepth);
    Call c;
    c.refinements = refinements;
    const int count = builtin->arity + std::popcount(refinements & builtin->with_argument);
    // Each argument is a full expression with its operators, so not 1 = 2 means not (1 = 2) and
    // gives true.
    for (int i = 0; i < count; ++i) c.args[static_cast<std::size_t>(i)] = expression(b, pos);
    return builtin->function(*this, c);
  }

  const Value& input_;
  int block_depth_ = 0;
  int call_depth_ = 0;
  long steps_ = 0;
};

// text

Value copy_builtin(Evaluator& /*e*/, Call& c) {
  const Value& s = c.args[0];
  if (c.has(kPart)) {
    const std::int64_t n = integer_of(c.args[1]);
    // Checked before the cast to an unsigned size, which would turn a negative count into a huge
    // one.
    if (n < 0) fail();
    if (s.is_block()) {
      const auto& v = s.as_block().values();
      // Asking for more than the block has gives the whole block: with 3 values and a count of 10,
      // count is 3.
      const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), v.size());
      return Value::block(std::vector<Value>(v.begin(), v.begin() + count));
    }
    return Value::string(std::string(utf8_substr(text_of(s), 0, static_cast<std::size_t>(n))));
  }
  if (s.is_block()) return copy(s);
  return Value::string(text_of(s));
}

Value skip_builtin(Evaluator& /*e*/, Call& c) {
  const std::string& s = text_of(c.args[0]);
  const std::int64_t n = integer_of(c.args[1]);
  if (n < 0) fail();
  return Value::string(std::string(utf8_substr(s, static_cast<std::size_t>(n))));
}

Value find_builtin(Evaluator& /*e*/, Call& c) {
  const std::string& s = text_of(c.args[0]);
  const std::string& part = text_of(c.args[1]);
  // The result is the rest of the text, not a position: for "a=b" and "=" it is "=b", and with
  // /tail "b". No match gives none.
  const std::size_t at = find_ignoring_case(s, part, 0);
  if (at == std::string::npos) return Value();
  std::size_t from = at;
  // Steps over the match by its number of characters, since the text found may differ in letter
  // case and so in bytes from the part searched for.
  if (c.has(kTail)) from = utf8_offset(s.substr(at), utf8_length(part)) + at;
  return Value::string(s.substr(from));
}

Value split_builtin(Evaluator& /*e*/, Call& c) {
  const std::string& s = text_of(c.args[0]);
  const std::string& d = text_of(c.args[1]);
  // An empty delimiter would match at every start without moving on.
  if (d.empty()) fail();
  std::vector<Value> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(d, start);
    // The text between two delimiters, or the rest after the last one. "a,b," split at "," gives
    // "a", "b" and an empty string; a text without the delimiter gives one part. Letter case
    // counts here, unlike in find and replace.
    parts.push_back(Value::string(s.substr(start, at == std::string::npos ? at : at - start)));
    if (parts.size() > kMaxBlockSize) fail();
    if (at == std::string::npos) break;
    start = at + d.size();
  }
  return Value::block(std::move(parts));
}

Value trim_builtin(Evaluator& /*e*/, Call& c) {
  const std::string& s = text_of(c.args[0]);
  if (c.has(kAll)) {
    std::string out;
    for (const char ch : s) {
      if (!is_blank(static_cast<unsigned char>(ch))) out += ch;
    }
    return Value::string(std::move(out));
  }
  // Without /head and /tail, or with both, the two ends are trimmed; one alone trims just that
  // end.
  const bool head = c.has(kHead) || !c.has(kTail);
  const bool tail = c.has(kTail) || !c.has(kHead);
  return Value::string(trim_text(s, head, tail));
}

Value uppercase_builtin(Evaluator& /*e*/, Call& c) {
  return checked_text(map_case(text_of(c.args[0]), true));
}

Value lowercase_builtin(Evaluator& /*e*/, Call& c) {
  return checked_text(map_case(text_of(c.args[0]), false));
}

Value replace_builtin(Evaluator& /*e*/, Call& c) {
  const std::string& s = text_of(c.args[0]);
  // Both are formed, so they need not be strings: replacing 1 by "x" in "a1b" gives "axb".
  const std::string old_text = form(c.args[1]);
  const std::string new_text = form(c.args[2]);
  // An empty text would be found at the same place forever with /all.
  if (old_text.empty()) return Value::string(s);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = find_ignoring_case(s, old_text, from);
    if (at == std::string::npos) break;
    out += s.substr(from, at - from);
    out += new_text;
    // Checked in the loop as well, so that many replacements by a long text stop early instead of
    // building it whole.
    if (out.size() > kMaxTextBytes) fail();
    // Goes on after the match in the source, so the inserted text is not searched again.
    from = at + utf8_offset(s.substr(at), utf8_length(old_text));
    if (!c.has(kAll)) break;
  }
  out += s.substr(from);
  return checked_text(std::move(out));
}

Value length_builtin(Evaluator& /*e*/, Call& c) {
  return checked_integer(static_cast<std::int64_t>(length_of(c.args[0])));
}

// The block's expressions, each formed and joined (none as "none").
Value rejoin_builtin(Evaluator& e, Call& c) {
  const Value& block = c.args[0];
  if (!block.is_block()) fail();
  std::string out;
  const Block& body = block.as_block();
  for (std::size_t p = 0; p < body.size();) {
    // Evaluated by the same Evaluator, so tag-value and the limits apply inside too: ["a" 1 + 2]
    // gives "a3".
    const Value v = e.expression(body, p);
    out += v.is_none() ? std::string("none") : form(v);
    if (out.size() > kMaxTextBytes) fail();
  }
  return checked_text(std::move(out));
}

Value join_builtin(Evaluator& /*e*/, Call& c) {
  return checked_text(form(c.args[0]) + form(c.args[1]));
}

Value form_builtin(Evaluator& /*e*/, Call& c) {
  return checked_text(form(c.args[0]));
}

Value reverse_builtin(Evaluator& /*e*/, Call& c) {
  const Value& s = c.args[0];
  if (s.is_block()) {
    std::vector<Value> v = s.as_block().values();
    std::reverse(v.begin(), v.end());
    return Value::block(std::move(v));
  }
  // Split into characters first, as reversing the bytes would break up longer UTF-8 sequences.
  const auto chars = characters(text_of(s));
  std::string out;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
  return Value::string(std::move(out));
}

// series

template <std::int64_t N>
Value nth_builtin(Evaluator& /*e*/, Call& c) {
  return pick_of(c.args[0], N);
}

Value last_builtin(Evaluator& /*e*/, Call& c) {
  // For an empty series the position is 0, for which pick_of gives none.
  return pick_of(c.args[0], static_cast<std::int64_t>(length_of(c.args[0])));
}

Value pick_builtin(Evaluator& /*e*/, Call& c) {
  return pick_of(c.args[0], integer_of(c.args[1]));
}

// conversion and tests

Value to_integer_builtin(Evaluator& /*e*/, Call& c) {
  Value& v = c.args[0];
  if (v.is_integer()) return std::move(v);
  if (v.is_float()) {
    const double t = std::trunc(v.as_float());
    // Written as a negated range so that NaN, for which both comparisons are false, fails too. The
    // fraction is dropped before, so -3.9 gives -3.
    if (!(t >= INT32_MIN && t <= INT32_MAX)) fail();
    return Value::integer(static_cast<std::int32_t>(t));
  }
  if (v.is_logic()) return Value::integer(v.as_logic() ? 1 : 0);
  const std::string s = trim_text(text_of(v), true, true);
  // One sign may lead, and after it only digits may follow: " +42 " gives 42, while "-", "4.2" and
  // an empty text fail.
  const std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i >= s.size()) fail();
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') fail();
  }
  // A number too long for 64 bits comes back as the largest or smallest long long, which the range
  // check then refuses.
  const long long n = std::strtoll(s.c_str(), nullptr, 10);
  if (n < INT32_MIN || n > INT32_MAX) fail();
  return Value::integer(static_cast<std::int32_t>(n));
}

Value to_float_builtin(Evaluator& /*e*/, Call& c) {
  const Value& v = c.args[0];
  if (v.is_number()) return Value::number(v.as_float());
  const auto d = number_of_text(trim_text(text_of(v), true, true));
  if (!d) fail();
  return Value::number(*d);
}

Value to_logic_builtin(Evaluator& /*e*/, Call& c) {
  Value& v = c.args[0];
  if (v.is_logic()) return std::move(v);
  if (v.is_none()) return Value::logic(false);
  // Not the same as truth in a condition: to-logic 0 gives false, while if 0 runs its block.
  if (v.is_number()) return Value::logic(v.as_float() != 0.0);
  auto cast = cast_value(CastAction::ToLogic, Value::string(text_of(v)));
  if (!cast || cast->is_none()) fail();
  return std::move(*cast);
}

Value is_none_builtin(Evaluator& /*e*/, Call& c) {
  return Value::logic(c.args[0].is_none());
}

Value is_empty_builtin(Evaluator& /*e*/, Call& c) {
  const Value& v = c.args[0];
  // None counts as empty; a value without a length, such as a number, fails in length_of.
  if (v.is_none()) return Value::logic(true);
  return Value::logic(length_of(v) == 0);
}

Value is_integer_builtin(Evaluator& /*e*/, Call& c) {
  return Value::logic(c.args[0].is_integer());
}

Value is_string_builtin(Evaluator& /*e*/, Call& c) {
  return Value::logic(c.args[0].is_string());
}

// logic

Value not_builtin(Evaluator& /*e*/, Call& c) {
  return Value::logic(!is_truthy(c.args[0]));
}

Value if_builtin(Evaluator& e, Call& c) {
  const Value& then = c.args[1];
  // Checked before the condition is looked at, so a second argument that is no block fails even
  // when it would not run.
  if (!then.is_block()) fail();
  return is_truthy(c.args[0]) ? e.run(then.as_block()) : Value();
}

Value either_builtin(Evaluator& e, Call& c) {
  const Value& yes = c.args[1];
  const Value& no = c.args[2];
  if (!yes.is_block() || !no.is_block()) fail();
  // Only the chosen block runs; a failing expression in the other one has no effect.
  return e.run(is_truthy(c.args[0]) ? yes.as_block() : no.as_block());
}

// all and any: the block's expressions one by one, up to the first that decides. all gives
// the last value when every one is truthy, else none; any the first truthy value, else none.
Value all_or_any(Evaluator& e, const Value& block, bool all) {
  if (!block.is_block()) fail();
  const DepthGuard guard = e.enter_block();
  const Block& body = block.as_block();
  // What all gives for an empty block; any gives none for it.
  Value last = Value::logic(true);
  for (std::size_t p = 0; p < body.size();) {
    last = e.expression(body, p);
    // all [1 false 2] stops at false and gives none, any [false 5 6] stops at 5 and returns it; in
    // both the last expression is not evaluated.
    if (is_truthy(last) != all) return all ? Value() : last;
  }
  return all ? last : Value();
}

Value all_builtin(Evaluator& e, Call& c) {
  return all_or_any(e, c.args[0], true);
}

Value any_builtin(Evaluator& e, Call& c) {
  return all_or_any(e, c.args[0], false);
}

// name, arity, refinements accepted, refinements that take an argument, function
constexpr Builtin kBuiltins[] = {
    {"copy", 1, kPart, kPart, copy_builtin},
    {"skip", 2, 0, 0, skip_builtin},
    {"find", 2, kTail, 0, find_builtin},
    {"split", 2, 0, 0, split_builtin},
    {"trim", 1, kAll | kHead | kTail, 0, trim_builtin},
    {"uppercase", 1, 0, 0, uppercase_builtin},
    {"lowercase", 1, 0, 0, lowercase_builtin},
    {"replace", 3, kAll, 0, replace_builtin},
    {"length?", 1, 0, 0, length_builtin},
    {"rejoin", 1, 0, 0, rejoin_builtin},
    {"join", 2, 0, 0, join_builtin},
    {"form", 1, 0, 0, form_builtin},
    {"reverse", 1, 0, 0, reverse_builtin},
    {"first", 1, 0, 0, nth_builtin<1>},
    {"second", 1, 0, 0, nth_builtin<2>},
    {"third", 1, 0, 0, nth_builtin<3>},
    {"last", 1, 0, 0, last_builtin},
    {"pick", 2, 0, 0, pick_builtin},
    {"to-integer", 1, 0, 0, to_integer_builtin},
    {"to-float", 1, 0, 0, to_float_builtin},
    {"to-string", 1, 0, 0, form_builtin},
    {"to-logic", 1, 0, 0, to_logic_builtin},
    {"none?", 1, 0, 0, is_none_builtin},
    {"empty?", 1, 0, 0, is_empty_builtin},
    {"integer?", 1, 0, 0, is_integer_builtin},
    {"string?", 1, 0, 0, is_string_builtin},
    {"not", 1, 0, 0, not_builtin},
    {"if", 2, 0, 0, if_builtin},
    {"either", 3, 0, 0, either_builtin},
    {"all", 1, 0, 0, all_builtin},
    {"any", 1, 0, 0, any_builtin},
};

// Every row's arguments fit in a Call.
constexpr bool arguments_fit() {
  for (const Builtin& b : kBuiltins) {
    // copy/part needs 1 + 1 arguments, replace and either 3 each. A row needing more fails to
    // compile instead of writing past the array in call.
    if (b.arity + std::popcount(b.with_argument) > static_cast<int>(kMaxArguments)) return false;
  }
  return true;
}
static_assert(arguments_fit());

constexpr std::pair<std::string_view, unsigned> kRefinements[] = {
    {"part", kPart}, {"tail", kTail}, {"all", kAll}, {"head", kHead}};

const Builtin* builtin_named(std::uint32_t folded_id) {
  // Built on first use. The pointers stay valid because the table has static storage.
  static const std::unordered_map<std::uint32_t, const Builtin*> kIndex = [] {
    std::unordered_map<std::uint32_t, const Builtin*> index;
    for (const Builtin& b : kBuiltins) index.emplace(intern(b.name)->folded_id, &b);
    return index;
  }();
  const auto it = kIndex.find(folded_id);
  return it == kIndex.end() ? nullptr : it->second;
}

unsigned refinement_of(std::uint32_t folded_id) {
  static const auto kIds = [] {
    // Entry i belongs to row i of kRefinements.
    std::array<std::uint32_t, std::size(kRefinements)> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = intern(kRefinements[i].first)->folded_id;
    return ids;
  }();
  for (std::size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == folded_id) return kRefinements[i].second;
  }
  // Zero is free to mean unknown, as each refinement has its own nonzero bit.
  return 0;
}

}  // namespace

Value evaluate_acceptor_as_function(const Value& body, const Value& tag_value) {
  // A body that is no block yields none like a failed one, so the caller cannot tell the two
  // apart.
  if (!body.is_block()) return Value();
  try {
    Evaluator evaluator(tag_value);
    Value result = evaluator.run(body.as_block());
    // Only these scalar kinds leave the evaluator; a block or a word as the last value falls
    // through to none.
    if (result.is_string() || result.is_integer() || result.is_float() || result.is_logic()) {
      return result;
    }
  } catch (const AcceptorFailure&) {
  } catch (const Error&) {
    // A value accessor met an unexpected kind: the acceptor yields nothing, as any failure.
  }
  return Value();
}

}  // namespace lorvane
