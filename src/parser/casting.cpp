#include "parser/casting.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parser/parser_runtime.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

bool is_word(const Value& v, std::string_view spelling) {
  return v.is_any_word() && equal_ignoring_case(v.spelling(), spelling);
}

// The double of a text the grammar of read_decimal accepted, read in the C locale whatever the
// process's locale is; correctly rounded, so the same bits as strtod gives there. Only a result
// out of range (overflow, or underflow to zero) takes strtod_l, which tells the two apart.
std::optional<double> decimal_of(std::string_view s) {
  double d = 0;
  const char* first = s.data() + (s.front() == '+' ? 1 : 0);  // from_chars takes no "+"
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), d);
  if (ec == std::errc() && end == s.data() + s.size()) return d;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  errno = 0;
  const std::string text(s);
  d = c_locale ? strtod_l(text.c_str(), nullptr, c_locale) : std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(d)) return std::nullopt;
  return d;
}

// A plain decimal number: optional sign, digits, an optional fraction with ".", an optional
// exponent. Blanks around it are not allowed (the value was cleaned before). Most such texts
// are short: their digits make an integer m <= 2^53 and their scale a power of ten e with
// |e| <= 22, both exact in a double, so m * 10^e (or m / 10^-e) is one correctly rounded
// operation and gives the bits any correct reader gives. The rest go to decimal_of.
std::optional<double> read_decimal(std::string_view s) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::uint64_t m = 0;
  std::size_t digits = 0;
  int scale = 0;
  while (i < s.size() && is_digit(s[i])) {
    if (digits < 19) m = m * 10 + static_cast<unsigned>(s[i] - '0');
    ++i, ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      if (digits < 19) m = m * 10 + static_cast<unsigned>(s[i] - '0');
      ++i, ++digits, --scale;
    }
  }
  if (digits == 0) return std::nullopt;
  int exponent = 0;
  bool exponent_small = true;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool minus = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
      if (exponent < 1000) exponent = exponent * 10 + (s[i] - '0');
      ++i, ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
    exponent_small = exponent < 1000;
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  const int e = scale + exponent;
  if (digits <= 19 && exponent_small && m <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
    const auto d = static_cast<double>(m);  // exact
    const double r = e >= 0 ? d * kPowers[e] : d / kPowers[-e];
    return negative ? -r : r;  // "-0" is -0.0, as strtod reads it
  }
  return decimal_of(s);
}

std::optional<Value> integer_of(std::optional<double> d) {
  if (!d) return std::nullopt;
  const double t = std::trunc(*d);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return std::nullopt;
  return Value::integer(static_cast<std::int32_t>(t));
}

std::optional<Value> float_of(std::optional<double> d) {
  if (!d) return std::nullopt;
  return Value::number(*d);
}

std::optional<Value> logic_of(std::string_view text) {
  using namespace std::string_view_literals;
  // An ASCII text folds letter for letter, so it can equal only the words of its length; other
  // texts are compared with every word (their folding may change their length).
  const bool ascii = is_ascii(text);
  const auto is = [&](std::string_view word) {
    return (!ascii || word.size() == text.size()) && equal_ignoring_case(text, word);
  };
  for (const std::string_view t : {"true"sv, "yes"sv, "on"sv}) {
    if (is(t)) return Value::logic(true);
  }
  for (const std::string_view f : {"false"sv, "no"sv, "off"sv}) {
    if (is(f)) return Value::logic(false);
  }
  if (is("none"sv)) return Value();
  return std::nullopt;
}

// The number an integer or float value stands for.
std::optional<double> number_of(const Value& v) {
  if (v.is_integer()) return static_cast<double>(v.as_integer());
  if (v.is_float()) return v.as_float();
  return std::nullopt;
}

}  // namespace

CastAction cast_action_of(const Value& action) {
  if (!action.is_block()) return CastAction::Unknown;
  const auto& a = action.as_block().values();
  if (a.size() == 2 && is_word(a[0], "to-integer") && is_word(a[1], "to-float"))
    return CastAction::ToInteger;
  if (a.size() == 1 && is_word(a[0], "to-integer")) return CastAction::ToInteger;
  if (a.size() == 1 && is_word(a[0], "to-float")) return CastAction::ToFloat;
  if (a.size() == 2 && is_word(a[0], "reduce") && is_word(a[1], "to-word"))
    return CastAction::ToLogic;
  return CastAction::Unknown;
}

std::optional<Value> cast_value(CastAction action, const Value& value) {
  // A string is cast by its text (a view: an arena text is not given a copy of its own).
  if (value.is_string()) return cast_text(action, value.text());
  switch (action) {
    case CastAction::ToInteger:
      return integer_of(number_of(value));
    case CastAction::ToFloat:
      return float_of(number_of(value));
    case CastAction::ToLogic:
      // A value that already is a logic value (a deferred value cast twice) stays as it is.
      if (value.is_logic()) return value;
      if (value.is_any_word()) return logic_of(value.spelling());
      return std::nullopt;
    case CastAction::Unknown:
      break;
  }
  return std::nullopt;
}

std::optional<Value> cast_text(CastAction action, std::string_view text) {
  switch (action) {
    case CastAction::ToInteger:
      return integer_of(read_decimal(text));
    case CastAction::ToFloat:
      return float_of(read_decimal(text));
    case CastAction::ToLogic:
      return logic_of(text);
    case CastAction::Unknown:
      break;
  }
  return std::nullopt;
}

bool section_have_some_casting_rules(const Session& session) {
  const Value& rules = session.project_state.tag_casting_rules;
  const Value& section = session.parser_state.section_name;
  return rules.is_map() && !section.is_none() && rules.as_map().contains(section);
}

namespace {

// The section's lists: pairs of a name and [action [keys]].
Value casting_entry(const Session& session) {
  return session.project_state.tag_casting_rules.is_map()
             ? session.project_state.tag_casting_rules.as_map().get(
                   session.parser_state.section_name)
             : Value();
}

// Calls visit(action, keys) for every well-formed list of the section's entry, in order, until
// visit returns true; returns the list it stopped at (its [action [keys]] block), or nullptr.
template <typename Visit>
const Block* find_list(const Value& entry, Visit&& visit) {
  if (!entry.is_block()) return nullptr;
  const auto& lists = entry.as_block().values();
  for (std::size_t i = 0; i + 1 < lists.size(); i += 2) {
    const Value& list = lists[i + 1];
    if (!list.is_block() || list.as_block().size() < 2) continue;
    const Value& keys = list.as_block().values()[1];
    if (!keys.is_block()) continue;
    if (visit(list.as_block().values()[0], keys.as_block())) return &list.as_block();
  }
  return nullptr;
}

// The list that names the key first, or nullptr.
const Block* first_list_naming(const Value& entry, const Value& key) {
  return find_list(entry, [&key](const Value&, const Block& keys) {
    for (const auto& k : keys.values()) {
      if (equal(k, key)) return true;
    }
    return false;
  });
}

}  // namespace

Value cast_or_report(Session& session, CastAction action, const Value& value) {
  if (auto cast = cast_value(action, value)) return *cast;
  session.console.line("[ERROR] During casting:", form(value));
  return Value();
}

Value cast_text_or_report(Session& session, CastAction action, std::string_view text) {
  if (auto cast = cast_text(action, text)) return *cast;
  session.console.line("[ERROR] During casting:", form(Value::string(std::string(text))));
  return Value();
}

const CastAction* CastingIndex::action_for(const Session& session, const Value& word_key,
                                           bool& usable) {
  const Value& section = session.parser_state.section_name;
  usable = section.has_symbol();
  if (!usable) return nullptr;
  const Value& rules = session.project_state.tag_casting_rules;
  if (stamp_.renew(section, rules)) build(session);
  const std::uint32_t id = word_key.symbol().folded_id;
  if (id >= by_folded_id_.size() || !by_folded_id_[id]) return nullptr;
  return &*by_folded_id_[id];
}

void CastingIndex::build(const Session& session) {
  by_folded_id_.clear();
  find_list(casting_entry(session), [this](const Value& action_value, const Block& keys) {
    const CastAction action = cast_action_of(action_value);
    // Only word keys compare equal to a word key; the first list that names one wins.
    for (const auto& k : keys.values()) {
      if (!k.is_any_word()) continue;
      const std::uint32_t id = k.symbol().folded_id;
      if (id >= by_folded_id_.size()) by_folded_id_.resize(std::size_t{id} + 1);
      if (!by_folded_id_[id]) by_folded_id_[id] = action;
    }
    return false;
  });
}

Value find_tag_modificator_and_return_modified(Session& session, const Value& key,
                                               const Value& value) {
  if (key.is_any_word()) {
    bool usable = false;
    const CastAction* action =
        parser_runtime(session).casting_index.action_for(session, key, usable);
    if (usable) return action ? cast_or_report(session, *action, value) : value;
  }
  const Block* list = first_list_naming(casting_entry(session), key);
  if (!list) return value;
  return cast_or_report(session, cast_action_of(list->values()[0]), value);
}

}  // namespace lorvane
