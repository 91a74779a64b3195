#include "parser/acceptor.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "parser/casting.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxTextBytes = 1 << 20;
constexpr std::size_t kMaxBlockSize = 1 << 14;
constexpr long kMaxSteps = 100000;

// Any failure of an acceptor: the acceptor then yields nothing.
struct AcceptorFailure {};

[[noreturn]] void fail() {
  throw AcceptorFailure{};
}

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
  if (i < INT32_MIN || i > INT32_MAX) return Value::number(static_cast<double>(i));
  return Value::integer(static_cast<std::int32_t>(i));
}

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
  if (n < 1) return Value();
  if (series.is_string()) {
    const auto chars = characters(series.as_string());
    return static_cast<std::size_t>(n) <= chars.size() ? Value::string(chars[n - 1]) : Value();
  }
  if (series.is_block()) {
    const auto& v = series.as_block().values;
    return static_cast<std::size_t>(n) <= v.size() ? v[n - 1] : Value();
  }
  fail();
}

std::size_t length_of(const Value& v) {
  if (v.is_string()) return utf8_length(v.as_string());
  if (v.is_block()) return v.as_block().size();
  fail();
}

std::optional<double> number_of_text(const std::string& s) {
  const auto cast = cast_value(CastAction::ToFloat, Value::string(s));
  if (!cast) return std::nullopt;
  return cast->as_float();
}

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

Value arithmetic(std::string_view op, const Value& a, const Value& b) {
  if (!a.is_number() || !b.is_number()) fail();
  const bool ints = a.is_integer() && b.is_integer();
  if (op == "+" || op == "-" || op == "*") {
    if (ints) {
      const std::int64_t x = a.as_integer();
      const std::int64_t y = b.as_integer();
      return checked_integer(op == "+" ? x + y : op == "-" ? x - y : x * y);
    }
    const double x = a.as_float();
    const double y = b.as_float();
    return Value::number(op == "+" ? x + y : op == "-" ? x - y : x * y);
  }
  if (b.as_float() == 0.0) fail();
  if (op == "/") {
    // In 64 bits: the smallest integer divided by -1 does not fit in 32.
    if (ints && static_cast<std::int64_t>(a.as_integer()) % b.as_integer() == 0) {
      return checked_integer(static_cast<std::int64_t>(a.as_integer()) / b.as_integer());
    }
    return Value::number(a.as_float() / b.as_float());
  }
  // "//": the remainder.
  if (ints)
    return Value::integer(
        static_cast<std::int32_t>(static_cast<std::int64_t>(a.as_integer()) % b.as_integer()));
  return Value::number(std::fmod(a.as_float(), b.as_float()));
}

bool is_operator(const Value& v) {
  if (!v.is_word()) return false;
  static const char* const ops[] = {"+", "-", "*",  "/",  "//",  "=", "<>",
                                    "<", ">", "<=", ">=", "and", "or"};
  for (const char* op : ops) {
    if (v.spelling() == op) return true;
  }
  return false;
}

class Evaluator {
 public:
  explicit Evaluator(const Value& input) : input_(input) {}

  // The value of the last expression of the block.
  Value run(const Block& body) {
    if (++depth_ > kMaxDepth) fail();
    Value result;
    std::size_t pos = 0;
    while (pos < body.size()) result = expression(body, pos);
    --depth_;
    return result;
  }

 private:
  void step() {
    if (++steps_ > kMaxSteps) fail();
  }

  Value expression(const Block& b, std::size_t& pos) {
    Value left = primary(b, pos);
    while (pos < b.size() && is_operator(b.values[pos])) {
      const std::string op = b.values[pos].spelling();
      ++pos;
      const Value right = primary(b, pos);
      left = apply_operator(op, left, right);
    }
    return left;
  }

  Value apply_operator(const std::string& op, const Value& a, const Value& b) {
    step();
    if (op == "=") return Value::logic(equal(a, b));
    if (op == "<>") return Value::logic(!equal(a, b));
    if (op == "<") return Value::logic(compare_values(a, b) < 0);
    if (op == ">") return Value::logic(compare_values(a, b) > 0);
    if (op == "<=") return Value::logic(compare_values(a, b) <= 0);
    if (op == ">=") return Value::logic(compare_values(a, b) >= 0);
    if (op == "and") return Value::logic(is_truthy(a) && is_truthy(b));
    if (op == "or") return Value::logic(is_truthy(a) || is_truthy(b));
    return arithmetic(op, a, b);
  }

  Value primary(const Block& b, std::size_t& pos) {
    step();
    if (pos >= b.size()) fail();  // a missing argument
    const Value& v = b.values[pos++];
    if (v.is(Kind::Paren)) return run(v.as_block());
    if (v.is(Kind::GetWord) || v.is_word()) {
      const std::string& w = v.spelling();
      if (equal_ignoring_case(w, "tag-value")) return input_;
      if (v.is(Kind::GetWord)) fail();
      if (equal_ignoring_case(w, "none")) return Value();
      if (equal_ignoring_case(w, "true")) return Value::logic(true);
      if (equal_ignoring_case(w, "false")) return Value::logic(false);
      return call(w, {}, b, pos);
    }
    if (v.is(Kind::Path)) {
      const auto& parts = v.as_block().values;
      if (parts.empty() || !parts[0].has_symbol()) fail();
      std::vector<std::string> refinements;
      for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!parts[i].has_symbol()) fail();
        refinements.push_back(fold_case(parts[i].spelling()));
      }
      return call(parts[0].spelling(), refinements, b, pos);
    }
    if (v.is(Kind::LitWord)) return v.with_kind(Kind::Word);
    if (v.is_block() || v.is_string() || v.is_number() || v.is_logic() || v.is_none() ||
        v.is(Kind::Char) || v.is(Kind::Issue) || v.is(Kind::Date) || v.is(Kind::Tuple)) {
      return v.is_string() ? Value::string(v.as_string()) : v;
    }
    fail();
  }

  Value arg(const Block& b, std::size_t& pos) { return expression(b, pos); }

  Value call(const std::string& name, const std::vector<std::string>& refs, const Block& b,
             std::size_t& pos) {
    const std::string f = fold_case(name);
    auto has = [&](std::string_view r) {
      for (const auto& x : refs) {
        if (x == r) return true;
      }
      return false;
    };
    auto only = [&](std::initializer_list<std::string_view> allowed) {
      for (const auto& x : refs) {
        bool ok = false;
        for (auto a : allowed) ok = ok || x == a;
        if (!ok) fail();
      }
    };
    if (f == "copy") {
      only({"part"});
      const Value s = arg(b, pos);
      if (has("part")) {
        const std::int64_t n = integer_of(arg(b, pos));
        if (n < 0) fail();
        if (s.is_block()) {
          const auto& v = s.as_block().values;
          const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), v.size());
          return Value::block(std::vector<Value>(v.begin(), v.begin() + count));
        }
        return Value::string(std::string(utf8_substr(text_of(s), 0, static_cast<std::size_t>(n))));
      }
      if (s.is_block()) return copy(s);
      return Value::string(text_of(s));
    }
    if (f == "find") {
      only({"tail"});
      const std::string s = text_of(arg(b, pos));
      const std::string part = text_of(arg(b, pos));
      const std::size_t at = find_ignoring_case(s, part, 0);
      if (at == std::string::npos) return Value();
      std::size_t from = at;
      if (has("tail")) from = utf8_offset(s.substr(at), utf8_length(part)) + at;
      return Value::string(s.substr(from));
    }
    if (f == "trim") {
      only({"all", "head", "tail"});
      const std::string s = text_of(arg(b, pos));
      if (has("all")) {
        std::string out;
        for (const char c : s) {
          if (!is_blank(static_cast<unsigned char>(c))) out += c;
        }
        return Value::string(std::move(out));
      }
      const bool head = has("head") || !has("tail");
      const bool tail = has("tail") || !has("head");
      return Value::string(trim_text(s, head, tail));
    }
    if (f == "replace") {
      only({"all"});
      const std::string s = text_of(arg(b, pos));
      const std::string old_text = form(arg(b, pos));
      const std::string new_text = form(arg(b, pos));
      if (old_text.empty()) return Value::string(s);
      std::string out;
      std::size_t from = 0;
      for (;;) {
        const std::size_t at = find_ignoring_case(s, old_text, from);
        if (at == std::string::npos) break;
        out += s.substr(from, at - from);
        out += new_text;
        if (out.size() > kMaxTextBytes) fail();
        from = at + utf8_offset(s.substr(at), utf8_length(old_text));
        if (!has("all")) break;
      }
      out += s.substr(from);
      return checked_text(std::move(out));
    }
    only({});
    return call_plain(f, b, pos);
  }

  Value call_plain(const std::string& f, const Block& b, std::size_t& pos) {
    if (f == "skip") {
      const std::string s = text_of(arg(b, pos));
      const std::int64_t n = integer_of(arg(b, pos));
      if (n < 0) fail();
      return Value::string(std::string(utf8_substr(s, static_cast<std::size_t>(n))));
    }
    if (f == "split") {
      const std::string s = text_of(arg(b, pos));
      const std::string d = text_of(arg(b, pos));
      if (d.empty()) fail();
      std::vector<Value> parts;
      std::size_t start = 0;
      for (;;) {
        const std::size_t at = s.find(d, start);
        parts.push_back(Value::string(s.substr(start, at == std::string::npos ? at : at - start)));
        if (parts.size() > kMaxBlockSize) fail();
        if (at == std::string::npos) break;
        start = at + d.size();
      }
      return Value::block(std::move(parts));
    }
    if (f == "uppercase" || f == "lowercase")
      return checked_text(map_case(text_of(arg(b, pos)), f == "uppercase"));
    if (f == "length?") return checked_integer(static_cast<std::int64_t>(length_of(arg(b, pos))));
    if (f == "rejoin") {
      const Value block = arg(b, pos);
      if (!block.is_block()) fail();
      std::string out;
      const Block& body = block.as_block();
      for (std::size_t p = 0; p < body.size();) {
        const Value v = expression(body, p);
        out += v.is_none() ? std::string("none") : form(v);
        if (out.size() > kMaxTextBytes) fail();
      }
      return checked_text(std::move(out));
    }
    if (f == "join") {
      const Value a = arg(b, pos);
      const Value c = arg(b, pos);
      return checked_text(form(a) + form(c));
    }
    if (f == "form" || f == "to-string") return checked_text(form(arg(b, pos)));
    if (f == "reverse") {
      const Value s = arg(b, pos);
      if (s.is_block()) {
        std::vector<Value> v = s.as_block().values;
        std::reverse(v.begin(), v.end());
        return Value::block(std::move(v));
      }
      auto chars = characters(text_of(s));
      std::string out;
      for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
      return Value::string(std::move(out));
    }
    if (f == "first") return pick_of(arg(b, pos), 1);
    if (f == "second") return pick_of(arg(b, pos), 2);
    if (f == "third") return pick_of(arg(b, pos), 3);
    if (f == "last") {
      const Value s = arg(b, pos);
      return pick_of(s, static_cast<std::int64_t>(length_of(s)));
    }
    if (f == "pick") {
      const Value s = arg(b, pos);
      return pick_of(s, integer_of(arg(b, pos)));
    }
    if (f == "to-integer") {
      Value v = arg(b, pos);
      if (v.is_integer()) return v;
      if (v.is_float()) {
        const double t = std::trunc(v.as_float());
        if (!(t >= INT32_MIN && t <= INT32_MAX)) fail();
        return Value::integer(static_cast<std::int32_t>(t));
      }
      if (v.is_logic()) return Value::integer(v.as_logic() ? 1 : 0);
      const std::string s = trim_text(text_of(v), true, true);
      std::size_t i = (s.size() > 0 && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
      if (i >= s.size()) fail();
      for (std::size_t j = i; j < s.size(); ++j) {
        if (s[j] < '0' || s[j] > '9') fail();
      }
      const long long n = std::strtoll(s.c_str(), nullptr, 10);
      if (n < INT32_MIN || n > INT32_MAX) fail();
      return Value::integer(static_cast<std::int32_t>(n));
    }
    if (f == "to-float") {
      const Value v = arg(b, pos);
      if (v.is_number()) return Value::number(v.as_float());
      const auto d = number_of_text(trim_text(text_of(v), true, true));
      if (!d) fail();
      return Value::number(*d);
    }
    if (f == "to-logic") {
      Value v = arg(b, pos);
      if (v.is_logic()) return v;
      if (v.is_none()) return Value::logic(false);
      if (v.is_number()) return Value::logic(v.as_float() != 0.0);
      const auto cast = cast_value(CastAction::ToLogic, Value::string(text_of(v)));
      if (!cast || cast->is_none()) fail();
      return *cast;
    }
    if (f == "none?") return Value::logic(arg(b, pos).is_none());
    if (f == "empty?") {
      const Value v = arg(b, pos);
      if (v.is_none()) return Value::logic(true);
      return Value::logic(length_of(v) == 0);
    }
    if (f == "integer?") return Value::logic(arg(b, pos).is_integer());
    if (f == "string?") return Value::logic(arg(b, pos).is_string());
    if (f == "not") return Value::logic(!is_truthy(arg(b, pos)));
    if (f == "if") {
      const Value cond = arg(b, pos);
      const Value then = arg(b, pos);
      if (!then.is_block()) fail();
      return is_truthy(cond) ? run(then.as_block()) : Value();
    }
    if (f == "either") {
      const Value cond = arg(b, pos);
      const Value yes = arg(b, pos);
      const Value no = arg(b, pos);
      if (!yes.is_block() || !no.is_block()) fail();
      return run(is_truthy(cond) ? yes.as_block() : no.as_block());
    }
    if (f == "all" || f == "any") {
      const Value block = arg(b, pos);
      if (!block.is_block()) fail();
      if (++depth_ > kMaxDepth) fail();
      const Block& body = block.as_block();
      Value last = Value::logic(true);
      for (std::size_t p = 0; p < body.size();) {
        last = expression(body, p);
        if (f == "all" && !is_truthy(last)) {
          --depth_;
          return Value();
        }
        if (f == "any" && is_truthy(last)) {
          --depth_;
          return last;
        }
      }
      --depth_;
      return f == "all" ? last : Value();
    }
    fail();
  }

  const Value& input_;
  int depth_ = 0;
  long steps_ = 0;
};

}  // namespace

Value evaluate_acceptor_as_function(const Value& body, const Value& tag_value) {
  if (!body.is_block()) return Value();
  try {
    Evaluator evaluator(tag_value);
    Value result = evaluator.run(body.as_block());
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
