/*
 * Defines what an empty slot is and visits the scalar slots of nested templates in order,
 * recursing through maps and blocks alike.
 */
#include "detect/template_pairs.h"

namespace lorvane {

bool is_unfilled(const Value& v) {
  return v.is_none() || (v.is_word() && v.symbol().folded == "none");
}

void for_each_scalar(const Value& container, const std::function<void(const Value&)>& visit) {
  const auto step = [&](const Value& value) {
    if (is_node(value)) {
      for_each_scalar(value, visit);
    } else {
      visit(value);
    }
  };
  if (container.is_map()) {
    for (const Map::Entry& entry : container.as_map().entries()) step(entry.value);
    return;
  }
  if (!container.is_block()) return;
  const std::vector<Value>& values = container.as_block().values();
  // Values stand after their keys: in a block of 3, i = 0 visits index 1 and i = 2 visits none.
  for (std::size_t i = 0; i < values.size(); i += 2) {
    step(i + 1 < values.size() ? values[i + 1] : Value::none());
  }
}

}  // namespace lorvane
