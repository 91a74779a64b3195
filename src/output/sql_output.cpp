#include "output/sql_output.h"

#include "output/delete_step.h"
#include "output/flat_data.h"
#include "output/insert_sending.h"
#include "output/insert_statement.h"
#include "output/outgoing_text.h"
#include "output/parsed_document.h"
#include "output/query_log.h"
#include "output/statement_errors.h"
#include "output/uniqueness_rules.h"
#include "output/update_step.h"
#include "store/config.h"

namespace lorvane {
namespace {

bool is_empty_document(const Value& data) {
  if (data.is_block()) return data.as_block().empty();
  if (data.is_map()) return data.as_map().empty();
  return true;
}

// A refused INSERT: reported, logged in "error-query.txt", and the run flag cleared.
void report_failed_insert(Session& session, const InsertStatement& insert,
                          const std::vector<Value>& rows, const std::string& error_text) {
  Console& out = session.console;
  out.line("[ERROR]" + error_text);
  out.line("[INFO] Database Constraints. Table: " + insert.table +
           " Constraints: " + describe_rule(insert.rule));
  session.parser_state.is_process_active = false;
  const std::string rendered = insert.plain_text(rows);
  out.line(rendered);
  out.line("--");

  std::string entry = error_text + "\n";
  const DatabaseKind source = session.config.source_database.kind();
  if (source == DatabaseKind::SQLite || source == DatabaseKind::PostgreSQL) {
    entry +=
        "[WARNING] To get injection tag works send-data-to-noSQL mode should be set to FALSE\n";
  }
  entry += rendered + "\n\n";
  append_error_query(session, entry);
}

MaybeError run_insert_path(Session& session, SqlMode mode, QueryLogs logs, bool* log_left,
                           TextSink* file_sink) {
  Console& out = session.console;
  // The SQL text: the DELETE part, an empty line, then each table's INSERT in plain-text mode.
  TextSink in_memory;
  TextSink& sql = file_sink ? *file_sink : in_memory;
  if (file_sink && !session.is_ui_loaded()) {
    // The rows are made and nothing reads the document any more: it goes before the text is
    // made. The file's checksum goes with it, so that parsing the same file again reads it anew
    // instead of taking the emptied document for the parsed one.
    session.data = Value::empty_block();
    session.parser_state.file_checksum.reset();
  }
  sql.text() += session.list_of_delete_queries;
  sql.text() += '\n';
  std::vector<std::string> failed_tables;
  const bool connected = mode == SqlMode::PlainText || has_target_connection(session);
  for (const FlatTable& table : flat_tables(session.flat_data)) {
    InsertStatement insert{table.name, table.columns, table_uniqueness_rule(session, table.name)};
    // The table's own rows, repeated ones dropped in place when a conflict clause asks; they go
    // as soon as the table is written or sent.
    if (insert.has_conflict_clause()) drop_repeated_rows(*table.rows, session.document_threads);
    const std::vector<Value>& rows = *table.rows;
    const auto release_rows = [&] { std::vector<Value>().swap(*table.rows); };
    if (insert.has_conflict_clause()) {
      out.line("Generation ON CONFLICT DO request for table:", table.name);
    } else {
      out.line("No Constraints in rules for ON CONFLICT DO request for table:", table.name);
    }

    if (mode == SqlMode::PlainText) {
      insert.write_plain_text(
          sql, *table.rows, session.document_threads,
          session.rows_left_to_exit ? RowsAfterText::Kept : RowsAfterText::Released);
      sql.text() += "\n\n";
      sql.written();
      continue;
    }
    if (!connected) {
      report_failed_insert(session, insert, rows,
                           make_error(ErrorId::TargetNotConnected).message());
      failed_tables.push_back(table.name);
      continue;
    }
    try {
      send_insert(*session.data_insert_statement, insert, rows);
    } catch (const Error& e) {
      report_failed_insert(session, insert, rows, diagnostics_text(e.value()));
      failed_tables.push_back(table.name);
    }
    release_rows();
  }

  if (file_sink) {
    // The log is made from the caller's file once it is written.
    if (log_left) *log_left = true;
  } else {
    session.full_plain_text_sql = in_memory.take_text();
    if (logs == QueryLogs::Write || !log_left) {
      write_last_insert_query(session, session.full_plain_text_sql);
    } else {
      *log_left = true;
    }
  }

  if (!failed_tables.empty()) {
    std::string names;
    for (const auto& t : failed_tables) names += (names.empty() ? "" : " ") + t;
    return make_error(connected ? ErrorId::Failure : ErrorId::TargetNotConnected,
                      "INSERT failed for table: " + names + ". See error-query.txt");
  }
  return std::nullopt;
}

}  // namespace

MaybeError flat_data_to_prepared_insert(Session& session, SqlMode mode, QueryLogs logs,
                                        bool* log_left, TextSink* sink) {
  Console& out = session.console;
  if (logs != QueryLogs::Caller) clear_query_logs(session);
  if (is_empty_document(session.data)) {
    return refuse_empty_document(session);
  }
  out.line(mode == SqlMode::PlainText
               ? "[PLAIN-TEXT MODE] Data do not send to DB. Check log to see request"
               : "[DATABASE MODE] Data will be send to DB");
  if (session.config.target_database.is(DatabaseKind::NoSQL)) {
    out.line(
        "[WARNING] To get injection tag works you should use target-database: postgresql or "
        "sqlite");
  }

  const auto tag = template_tag(session);
  const bool is_update = tag && contains_ignoring_case(*tag, "update");
  MaybeError result = !is_update ? run_insert_path(session, mode, logs, log_left, sink)
                                 : generate_update_query(session, mode);
  if (result) return result;
  // The UPDATE step leaves its one statement in the session (and writes its own log).
  if (is_update && sink) sink->text() += session.full_plain_text_sql;
  out.line("---");
  return std::nullopt;
}

MaybeError data_to_sql(Session& session, SqlMode mode, QueryLogs logs, bool* log_left,
                       TextSink* sink) {
  Console& out = session.console;
  session.full_plain_text_sql.clear();
  session.list_of_delete_queries.clear();
  if (!session.project_state.project_name) {
    // An error value, not a silent success: a caller must not write or mark an empty result.
    out.line("[ERROR] project no open");
    return make_error(ErrorId::ProjectNotOpen, "[ERROR] project no open");
  }
  mend_outgoing_document(session);

  // The UPDATE path reads the document root, not flat-data: tables that disagree with their
  // first row only stop the INSERT path.
  const auto tag = template_tag(session);
  const bool is_update = tag && contains_ignoring_case(*tag, "update");
  // Written into a file without a window, the INSERT path reads nothing of the document but its
  // root once its tables are made (it lets the document go before writing them).
  const DocumentAfterFlat after = sink && !session.is_ui_loaded() && !is_update
                                      ? DocumentAfterFlat::Emptied
                                      : DocumentAfterFlat::Kept;
  if (auto failure = make_data_flat(session, session.data, after); failure && !is_update) {
    out.line(failure->message());
    return failure;
  }

  MaybeError not_connected;
  if (session.config.delete_data_before_insert &&
      !(tag && contains_ignoring_case(*tag, "update_"))) {
    out.line("DELETE query generated");
    not_connected = generate_delete_query(session, mode);
    // Without a target the DELETE step has said so and the INSERT step goes on to fail the
    // same way for every table; any other DELETE failure stops here.
    if (not_connected && not_connected->id != ErrorId::TargetNotConnected) {
      out.line("[ERROR] in DELETE query", not_connected->message());
      session.full_plain_text_sql.clear();
      return not_connected;
    }
  }

  if (auto failure = flat_data_to_prepared_insert(session, mode, logs, log_left, sink)) {
    out.line(mode == SqlMode::PlainText ? "[ERROR] flat-data-to-prepared-insert/plain-text:"
                                        : "[ERROR] flat-data-to-prepared-insert:",
             failure->message());
    return failure;
  }
  // Nothing was sent: with no target connected the document is not delivered, even when the
  // INSERT step had no table to fail on.
  return not_connected;
}

}  // namespace lorvane
