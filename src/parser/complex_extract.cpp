#include "parser/complex_extract.h"

#include "parser/acceptor.h"

namespace lorvane {

namespace {

// The section's acceptors of the key, or null (no copy of the section's list: this is asked for
// every value placed).
const Value* acceptors_of(const Session& session, const Value& key) {
  const Value& rules = session.project_state.complex_extract_rules;
  if (!rules.is_map() || session.parser_state.section_name.is_none()) return nullptr;
  const Value* entry = rules.as_map().find(session.parser_state.section_name);
  if (!entry || !entry->is_block()) return nullptr;
  const auto& values = entry->as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (equal(values[i], key)) return &values[i + 1];
  }
  return nullptr;
}

bool has_acceptors(const Value* acceptors) {
  return acceptors && acceptors->is_block() && !acceptors->as_block().empty();
}

}  // namespace

bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key) {
  return has_acceptors(acceptors_of(session, key));
}

bool ExtractIndex::extracts(const Session& session, const Value& word_key, bool& usable) {
  const Value& section = session.parser_state.section_name;
  usable = section.has_symbol();
  if (!usable) return false;
  const Value& rules = session.project_state.complex_extract_rules;
  if (stamp_.renew(section, rules)) build(section, rules);
  const std::uint32_t id = word_key.symbol().folded_id;
  return id < extracts_.size() && extracts_[id];
}

void ExtractIndex::build(const Value& section, const Value& rules) {
  extracts_.clear();
  named_.clear();
  const Value* entry = rules.is_map() ? rules.as_map().find(section) : nullptr;
  if (!entry || !entry->is_block()) return;
  const auto& values = entry->as_block().values();
  // Only word keys compare equal to a word key; the first entry that names one wins.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].is_any_word()) continue;
    const std::uint32_t id = values[i].symbol().folded_id;
    if (id >= named_.size()) {
      named_.resize(std::size_t{id} + 1);
      extracts_.resize(std::size_t{id} + 1);
    }
    if (named_[id]) continue;
    named_[id] = true;
    extracts_[id] = has_acceptors(&values[i + 1]);
  }
}

Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value) {
  Value results = Value::empty_map();
  const Value* found = acceptors_of(session, key);
  if (!found || !found->is_block()) return results;
  // A copy of the handle: an acceptor never changes the rules, but keep them alive meanwhile.
  const Value acceptors = *found;
  const auto& values = acceptors.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].has_symbol() || !values[i + 1].is_block()) continue;
    Value result = evaluate_acceptor_as_function(values[i + 1], value);
    if (!result.is_none()) results.as_map().put(values[i].with_kind(Kind::Word), result);
  }
  return results;
}

}  // namespace lorvane
