#include "parser/grow_triggers.h"

#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

// Rules that are no map, a none section or an entry that is no block leave the table empty, so
// every lookup gives none. A pair of node offer with triggers "Item" and "row" makes the keys
// "item" and "row", both leading to offer.
GrowTriggers::GrowTriggers(const Value& grow_rules, const Value& section)
    : section_kind_(section.kind()),
      section_symbol_(section.has_symbol() ? &section.symbol() : nullptr) {
  if (!grow_rules.is_map() || section.is_none()) return;
  const Value entry = grow_rules.as_map().get(section);
  if (!entry.is_block()) return;
  const auto& values = entry.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i + 1].is_block()) continue;
    const Value node =
        values[i].has_symbol() ? values[i].with_kind(Kind::Word) : Value::word(form(values[i]));
    for (const auto& trigger : values[i + 1].as_block().values()) {
      const std::string text = trigger.is_string() ? trigger.as_string() : form(trigger);
      // The first node that lists a name wins, as in the walk over the rules.
      nodes_.try_emplace(fold_case(text), node);
    }
  }
}

bool GrowTriggers::built_for(const Value& section) const {
  if (section.kind() != section_kind_) return false;
  // Words are interned: the same symbol is the same section. Other kinds are never cached.
  return section_symbol_ != nullptr && section.has_symbol() && &section.symbol() == section_symbol_;
}

Value GrowTriggers::find(std::string_view element_name) const {
  if (nodes_.empty()) return Value();
  if (is_ascii(element_name)) {
    folded_.assign(element_name);
    for (char& c : folded_)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  } else {
    folded_ = fold_case(element_name);
  }
  const auto it = nodes_.find(std::string_view(folded_));
  return it == nodes_.end() ? Value() : it->second;
}

}  // namespace lorvane
