/*
 * Finds a table's key columns by two nested lookups, section first and then table, in containers
 * that may be maps or flat key/value blocks. A level that is absent yields none, which the next
 * lookup passes on, so one check at the end covers both.
 */
#include "output/uniqueness_rules.h"

#include "store/notation.h"

namespace lorvane {
namespace {

// The value after key `name` in a key/value block (keys at odd positions only) or a map.
Value member(const Value& container, std::string_view name) {
  if (container.is_map()) return container.as_map().get(name);
  if (!container.is_block()) return Value::none();
  const auto& values = container.as_block().values();
  // Steps over pairs; a last key without a value is ignored, and the first matching key wins.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const Value& key = values[i];
    const std::string text = key.has_symbol() ? key.spelling() : form(key);
    if (equal_ignoring_case(text, name)) return values[i + 1];
  }
  return Value::none();
}

}  // namespace

std::optional<std::vector<std::string>> table_uniqueness_rule(const Session& session,
                                                              std::string_view table) {
  const Value& section = session.parser_state.section_name;
  if (section.is_none()) return std::nullopt;
  return table_uniqueness_rule(session, form(section), table);
}

std::optional<std::vector<std::string>> table_uniqueness_rule(const Session& session,
                                                              std::string_view section,
                                                              std::string_view table) {
  const Value section_rules = member(session.project_state.db_constraints_rules, section);
  const Value rule = member(section_rules, table);
  if (!rule.is_block()) return std::nullopt;
  std::vector<std::string> columns;
  for (const auto& column : rule.as_block().values()) {
    columns.push_back(column.has_symbol() ? column.spelling() : form(column));
  }
  return columns;
}

std::string describe_rule(const std::optional<std::vector<std::string>>& rule) {
  // A rule with no columns gives an empty text, not "none", so the two cases stay distinct; id and
  // code give "id code".
  if (!rule) return "none";
  std::string out;
  for (const auto& c : *rule) out += (out.empty() ? "" : " ") + c;
  return out;
}

}  // namespace lorvane
