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
  const auto& values = entry->as_block().values;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (equal(values[i], key)) return &values[i + 1];
  }
  return nullptr;
}

}  // namespace

bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key) {
  const Value* acceptors = acceptors_of(session, key);
  return acceptors && acceptors->is_block() && !acceptors->as_block().empty();
}

Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value) {
  Value results = Value::empty_map();
  const Value* found = acceptors_of(session, key);
  if (!found || !found->is_block()) return results;
  // A copy of the handle: an acceptor never changes the rules, but keep them alive meanwhile.
  const Value acceptors = *found;
  const auto& values = acceptors.as_block().values;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].has_symbol() || !values[i + 1].is_block()) continue;
    Value result = evaluate_acceptor_as_function(values[i + 1], value);
    if (!result.is_none()) results.as_map().put(values[i].with_kind(Kind::Word), result);
  }
  return results;
}

}  // namespace lorvane
