#include "parser/complex_extract.h"

#include "parser/acceptor.h"

namespace lorvane {

namespace {

Value acceptors_of(const Session& session, const Value& key) {
  const Value& rules = session.project_state.complex_extract_rules;
  if (!rules.is_map() || session.parser_state.section_name.is_none()) return Value();
  const Value entry = rules.as_map().get(session.parser_state.section_name);
  if (!entry.is_block()) return Value();
  const auto& values = entry.as_block().values;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (equal(values[i], key)) return values[i + 1];
  }
  return Value();
}

}  // namespace

bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key) {
  const Value acceptors = acceptors_of(session, key);
  return acceptors.is_block() && !acceptors.as_block().empty();
}

Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value) {
  Value results = Value::empty_map();
  const Value acceptors = acceptors_of(session, key);
  if (!acceptors.is_block()) return results;
  const auto& values = acceptors.as_block().values;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].has_symbol() || !values[i + 1].is_block()) continue;
    Value result = evaluate_acceptor_as_function(values[i + 1], value);
    if (!result.is_none()) results.as_map().put(values[i].with_kind(Kind::Word), result);
  }
  return results;
}

}  // namespace lorvane
