/*
 * Builds one UPDATE statement from the scalar values of the document root. The values are first
 * collected in a map, from which the template's exclusions and then the rule's key columns are
 * taken out; what remains becomes the SET list. The statement is stored in the session and logged
 * before it is decided whether it may run. Errors go back to the caller as values, and those found
 * here are also printed on the console, except a missing connection or a failed execution.
 */
#include "output/update_step.h"

#include <algorithm>
#include <cctype>

#include "output/query_log.h"
#include "output/sql_text.h"
#include "output/statement_errors.h"
#include "output/uniqueness_rules.h"
#include "store/notation.h"

namespace lorvane {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char. One byte maps to one byte, so offsets in the result also
  // fit the original text.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_none_or_word_none(const Value& v) {
  return v.is_none() || (v.is_word() && equal_ignoring_case(v.spelling(), "none"));
}

template <typename Visit>
void for_each_scalar(const Value& container, Visit&& visit) {
  // Values that are blocks are passed over in both forms, as they have no single column value.
  if (container.is_map()) {
    for (const auto& entry : container.as_map().entries()) {
      if (!entry.value.is_block()) visit(entry.key, entry.value);
    }
    return;
  }
  if (!container.is_block()) return;
  const auto& values = container.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i + 1].is_block()) visit(values[i], values[i + 1]);
  }
}

std::string name_of(const Value& key) {
  return key.has_symbol() ? key.spelling() : form(key);
}

// The table named by the tag: the text after its first "update_", up to a further one.
std::string table_of_tag(const std::string& tag) {
  const std::string lower = lower_ascii(tag);
  // The caller must have checked that "update_" occurs; 7 is its length. For "Update_Customers"
  // the search runs on the lowered copy, start is 7, and the cut from the original keeps the
  // table's own letter case.
  const std::size_t start = lower.find("update_") + 7;
  const std::size_t end = lower.find("update_", start);
  return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::optional<std::string> template_tag(const Session& session) {
  const Value tag = lookup(session.data_pointer, "tag");
  if (is_none_or_word_none(tag)) return std::nullopt;
  return form(tag);
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  return lower_ascii(text).find(lower_ascii(part)) != std::string::npos;
}

MaybeError generate_update_query(Session& session, SqlMode mode) {
  Console& out = session.console;
  out.line("Generation UPDATE query");

  Map members;
  for_each_scalar(session.data, [&](const Value& key, const Value& value) {
    members.put(Value::word(name_of(key)), value);
  });
  // Must follow the collecting above: a template key such as -note takes out the member note, and
  // a later put would bring it back. A lone "-" names nothing and is ignored.
  for_each_scalar(session.data_pointer, [&](const Value& key, const Value&) {
    const std::string name = name_of(key);
    if (name.size() > 1 && name.front() == '-') {
      const std::string kept_out = name.substr(1);
      out.line(kept_out);
      members.remove(kept_out);
    }
  });
  if (members.empty()) {
    out.line("ERROR Generation UPDATE stetement. no data in root");
    return make_error(ErrorId::UpdateNoDataInRoot);
  }

  const std::string tag = template_tag(session).value_or("");
  if (!contains_ignoring_case(tag, "update_")) {
    out.line("[ERROR] Tag should have format: update_tableName Example: update_customers");
    return make_error(ErrorId::WrongTagFormat);
  }
  const std::string table = table_of_tag(tag);
  const auto rule = table_uniqueness_rule(session, table);
  if (!rule || rule->empty()) {
    out.line(rule ? "[ERROR] Can't generate UPDATE query EMPTY db-constraints-rules for table:"
                  : "[ERROR] Can't generate UPDATE query no constraints db-constraints-rules for "
                    "table:",
             table);
    return make_error(ErrorId::NoDbUniqKeyConstraints);
  }

  std::string conditions;
  // With the rule column id and the members id and name, id goes into WHERE and name is left for
  // SET.
  for (const auto& column : *rule) {
    const Value* value = members.find(column);
    if (value && !is_none_or_word_none(*value)) {
      conditions += (conditions.empty() ? "" : " AND ") + sql_column_name(column) + " =" +
                    sql_literal(*value);
    }
    // Removed even when it had no value, so a key column is not assigned in SET. The pointer from
    // find is no longer used by now.
    members.remove(column);
  }
  std::string assignments;
  for (const auto& entry : members.entries()) {
    // A member without a value leaves its column as it is in the database instead of overwriting
    // it.
    if (is_none_or_word_none(entry.value)) continue;
    assignments += (assignments.empty() ? "" : ", ") + sql_column_name(entry.key.spelling()) +
                   " = " + sql_quoted_text(sql_value_text(entry.value));
  }
  const std::string text = "UPDATE " + sql_table_name(table) + "\n  SET " + assignments +
                           "\n  WHERE " + (conditions.empty() ? "1=1" : conditions) + ";";

  session.full_plain_text_sql = text;
  write_last_insert_query(session, text);
  out.line("[INFO] UPDATED query for table: " + table + " generated. See logs");

  // An UPDATE without a key condition would change every row of the table: it is refused in
  // both modes, so neither the database nor a written .sql file ever receives it.
  if (conditions.empty()) {
    const std::string message =
        "[ERROR] Can't execute UPDATE query for table: " + table +
        " because no key condition could be formed (the document has no value for the columns "
        "of its db-constraints-rules) and it would UPDATE the full table";
    out.line(message);
    return make_error(message);
  }
  // With nothing to assign, the SET list would be empty and the statement invalid, so it is not
  // executed and this counts as success. The connection is asked for only after this point, so the
  // other mode works without one.
  if (mode != SqlMode::Database || assignments.empty()) return std::nullopt;
  if (!has_target_connection(session)) {
    return make_error(ErrorId::TargetNotConnected, "No-DB-Connection");
  }
  try {
    session.data_insert_statement->execute(text);
  } catch (const Error& e) {
    return make_error(diagnostics_text(e.value()));
  }
  return std::nullopt;
}

}  // namespace lorvane
