// Operations on the value tree that the rest of the program relies on: lookup and assignment by
// key or position, conversions between key/value blocks and maps, names, and line-break marks.
#include <cmath>

#include "store/notation.h"
#include "store/notation_syntax.h"

namespace lorvane {

namespace {

// The 0-based index selected by a number key, or -1 when the key is not a number or out of range.
std::ptrdiff_t position_of(const Value& key, std::size_t size) {
  double position = 0;
  if (key.is_integer()) {
    position = key.as_integer();
  } else if (key.is_float() && std::isfinite(key.as_float())) {
    position = std::trunc(key.as_float());
  } else {
    return -1;
  }
  if (position < 1 || position > static_cast<double>(size)) return -1;
  return static_cast<std::ptrdiff_t>(position) - 1;
}

// The index of the value after the first element equal to the key, or -1.
std::ptrdiff_t value_index_after_key(const Block& block, const Value& key) {
  for (std::size_t i = 0; i < block.values().size(); ++i) {
    if (equal(block.values()[i], key))
      return i + 1 < block.values().size() ? static_cast<std::ptrdiff_t>(i + 1) : -1;
  }
  return -1;
}

}  // namespace

Value lookup(const Value& series, const Value& key) {
  if (series.is_map()) return series.as_map().get(key);
  if (!series.is_series_of_values()) return Value();
  const Block& block = series.as_block();
  std::ptrdiff_t at =
      key.is_number() ? position_of(key, block.size()) : value_index_after_key(block, key);
  if (at < 0) return Value();
  Value found = block.values()[static_cast<std::size_t>(at)];
  return found;
}

Value lookup(const Value& series, std::string_view word_key) {
  return lookup(series, Value::word(word_key));
}

Value lookup_path(const Value& series, std::initializer_list<Value> keys) {
  Value current = series;
  for (const auto& key : keys) {
    current = lookup(current, key);
    if (current.is_none()) break;
  }
  return current;
}

bool assign(Value& series, const Value& key, Value value) {
  if (series.is_map()) {
    value.set_new_line(false);
    series.as_map().put(key, std::move(value));
    return true;
  }
  if (!series.is_series_of_values()) return false;
  Block& block = series.as_block();
  std::ptrdiff_t at =
      key.is_number() ? position_of(key, block.size()) : value_index_after_key(block, key);
  if (at < 0) return false;
  Value& slot = block.values()[static_cast<std::size_t>(at)];
  // The slot keeps its place in the layout.
  value.set_new_line(slot.new_line());
  slot = std::move(value);
  return true;
}

Value map_from_pairs(const Value& pairs) {
  if (pairs.is_map()) {
    Value out = copy(pairs);
    out.set_new_line(false);
    return out;
  }
  Value out = Value::empty_map();
  if (!pairs.is_series_of_values()) return out;
  const auto& values = pairs.as_block().values();
  for (std::size_t i = 0; i < values.size(); i += 2) {
    Value value = i + 1 < values.size() ? values[i + 1] : Value();
    value.set_new_line(false);
    out.as_map().put(values[i], std::move(value));
  }
  return out;
}

Value pairs_from_map(const Value& map) {
  std::vector<Value> values;
  if (!map.is_map()) return Value::block(std::move(values));
  values.reserve(map.as_map().size() * 2);
  for (const auto& entry : map.as_map().entries()) {
    Value key = entry.key.has_symbol() ? entry.key.with_kind(Kind::SetWord) : entry.key;
    key.set_new_line(false);
    Value value = entry.value;
    value.set_new_line(false);
    values.push_back(std::move(key));
    values.push_back(std::move(value));
  }
  return Value::block(std::move(values));
}

bool is_valid_name(std::string_view text) {
  return text == "/" || notation::is_plain_name(text);
}

Value word_from_text(std::string_view text) {
  if (!is_valid_name(text))
    raise(library_error(ErrorId::InvalidArg, {"not a valid word: " + std::string(text)}));
  return Value::word(text);
}

void mark_new_lines(Block& block, int every_nth, bool on) {
  for (std::size_t i = 0; i < block.values().size(); ++i) {
    bool marked = every_nth > 0 && i % static_cast<std::size_t>(every_nth) == 0;
    block.values()[i].set_new_line(marked && on);
  }
}

}  // namespace lorvane
