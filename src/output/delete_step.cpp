/*
 * Builds DELETE statements from the flattened data and runs them in database mode. Each statement
 * is recorded in the session and printed, but the ones to execute are collected in a local vector,
 * which a refused statement never enters. Failures come back as error values, including those the
 * database throws.
 */
#include "output/delete_step.h"

#include <vector>

#include "output/flat_data.h"
#include "output/sql_text.h"
#include "output/statement_errors.h"
#include "output/uniqueness_rules.h"

namespace lorvane {
namespace {

std::string with_advice(const std::string& text) {
  return text + ". " + kDeleteAdvice;
}

// E0: the document root begins with a node instead of a value.
bool root_begins_with_node(const Value& document) {
  // A block is judged by its second value and a map by its first entry. Shorter blocks, empty maps
  // and other kinds count as not beginning with a node.
  if (document.is_block()) {
    const auto& values = document.as_block().values();
    return values.size() >= 2 && values[1].is_block();
  }
  if (document.is_map() && !document.as_map().empty()) {
    return document.as_map().entries().front().value.is_block();
  }
  return false;
}

std::size_t column_index(const FlatTable& table, const std::string& column) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (equal_ignoring_case(table.columns[i], column)) return i;
  }
  // The column count means not found. It lies past the end of a row as wide as the table, so the
  // caller's bounds test skips the column.
  return table.columns.size();
}

}  // namespace

MaybeError generate_delete_query(Session& session, SqlMode mode) {
  std::vector<std::string> statements;
  for (const FlatTable& table : flat_tables(session.flat_data)) {
    if (root_begins_with_node(session.data)) {
      return make_error(with_advice(
          "[FATALITY ERROR] Can't generate DELETE query because no element in root of data. "
          "Generation DELETE for testing not supported"));
    }
    const auto rule = table_uniqueness_rule(session, table.name);
    if (!rule) {
      return make_error(with_advice("[FATALITY ERROR] Can't generate DELETE query table: " +
                                    table.name + " do not have setted db-constraints-rules"));
    }
    if (rule->empty()) {
      return make_error(with_advice("\n[FATALITY ERROR] Can't generate DELETE query table: " +
                                    table.name + " have EMPTY db-constraints-rules"));
    }

    // Without a usable first row this stays null, every rule column is skipped, and the
    // empty-conditions check below refuses the table.
    const Block* first_row = (table.rows && !table.rows->empty() && table.rows->front().is_block())
                                 ? &table.rows->front().as_block()
                                 : nullptr;
    std::string conditions;
    for (const auto& column : *rule) {
      const std::size_t at = column_index(table, column);
      if (!first_row || at >= first_row->size()) continue;
      const Value& value = first_row->values()[at];
      // A none value adds no condition, so the rest of the rule decides alone: with id 7 and code
      // none, only id is compared.
      if (value.is_none()) continue;
      conditions += (conditions.empty() ? "" : " AND ") + sql_column_name(column) + " = " +
                    sql_literal(value);
    }
    const std::string statement = "DELETE FROM " + sql_table_name(table.name) + " WHERE " +
                                  (conditions.empty() ? "1 = 1" : conditions) + ";";
    // Recorded and printed before the check below, so a refused statement is still visible with
    // its "1 = 1" condition.
    session.list_of_delete_queries += statement + "\n";
    session.console.line(statement);
    if (conditions.empty()) {
      return make_error(with_advice(
          "[FATALITY ERROR] Can't exceute DELETE query because no conditions was added and "
          "current request will DELETE full table: " +
          table.name));
    }
    statements.push_back(statement);
  }

  // Other modes end here with the text built and nothing executed.
  if (mode != SqlMode::Database) return std::nullopt;
  if (!has_target_connection(session)) {
    const ErrorValue not_connected = make_error(ErrorId::TargetNotConnected);
    session.console.line("[ERROR] " + not_connected.message());
    return not_connected;
  }
  // Runs in table order and stops at the first refusal; nothing here undoes the statements that
  // ran before it.
  for (const auto& statement : statements) {
    try {
      session.data_insert_statement->execute(statement);
    } catch (const Error& e) {
      const std::string text = diagnostics_text(e.value());
      session.console.line("Can't execute DELETE query:" + text);
      return make_error(text);
    }
  }
  return std::nullopt;
}

}  // namespace lorvane
