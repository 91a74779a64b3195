#include "jobs/processing_loop.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "jobs/alerts.h"
#include "jobs/database_links.h"
#include "jobs/job_queries.h"
#include "jobs/progress_line.h"
#include "jobs/queue_workers.h"
#include "jobs/row_claim.h"
#include "output/parsed_document.h"
#include "store/job_record.h"
#include "store/notation.h"

namespace lorvane {

namespace {

SqlStatement* source_statement(Session& session) {
  if (!session.parser_state.is_source_db_connected || session.databases == nullptr) return nullptr;
  return session.databases->xml_files_statement.get();
}

std::vector<Value> select_fields(const Session& session) {
  return JobRecord(session.project_state.job_content).select_fields();
}

bool template_has_key(const Value& templ, const std::string& name) {
  if (templ.is_map()) return templ.as_map().contains(name);
  if (!templ.is_block()) return false;
  const auto& items = templ.as_block().values();
  for (std::size_t i = 0; i < items.size(); i += 2) {
    if (items[i].has_symbol() && equal_ignoring_case(items[i].spelling(), name)) return true;
  }
  return false;
}

// Unfilled: none, or the word none as a template read from its file holds it.
bool is_unfilled(const Value& v) {
  return v.is_none() || (v.is_word() && equal_ignoring_case(v.spelling(), "none"));
}

std::optional<std::int64_t> as_count(const Value& v) {
  if (v.is_integer()) return v.as_integer();
  if (v.is_float()) return static_cast<std::int64_t>(std::llround(v.as_float()));
  if (v.is_string()) {
    try {
      return std::stoll(v.as_string());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Runs a query on the source statement and copies all its rows.
std::vector<Value> query_rows(SqlStatement& statement, const std::string& sql) {
  statement.run(sql);
  return statement.copy();
}

// Stops the run on a row: clears the flag, prints the line and raises it as an alert.
ErrorValue stop_on_row(Session& session, const std::string& text) {
  session.parser_state.is_process_active = false;
  session.console.line(text);
  alert_message_generator(session, text);
  return make_error(text);
}

// The rows of a batch a worker of the queue workers' run takes: its own share of the batch (the
// workers' batches are mostly the same rows), so that the workers do not all walk every row
// and find it taken; the rows it leaves come back in the next batch while they still wait. A
// share that is empty (a short batch) is the whole batch. Other runs take every row.
std::pair<std::size_t, std::size_t> worker_share(std::size_t rows, ClaimKind claim,
                                                 const std::optional<WorkerSlot>& worker) {
  if (!worker || claim == ClaimKind::None || worker->count <= 1) return {0, rows};
  const std::size_t first =
      rows * static_cast<std::size_t>(worker->index - 1) / static_cast<std::size_t>(worker->count);
  const std::size_t end =
      rows * static_cast<std::size_t>(worker->index) / static_cast<std::size_t>(worker->count);
  if (first == end) return {0, rows};
  return {first, end};
}

}  // namespace

std::string xml_file_path(const std::string& root, const std::string& column) {
  if (root.empty()) return column;
  const bool root_ends = root.back() == '/' || root.back() == '\\';
  const bool column_starts = !column.empty() && (column.front() == '/' || column.front() == '\\');
  if (!root_ends && !column_starts) return root + "/" + column;
  return root + column;
}

void fill_extra_columns(Session& session, const std::vector<Value>& fields,
                        const std::vector<Value>& row, ExtraColumnFill& previous) {
  if (!session.data.is_block()) return;
  const void* record = &session.data.as_block();
  const bool same_record = record == previous.record;
  ExtraColumnFill filled{record, {}};
  for (std::size_t i = 2; i < fields.size() && i < row.size(); ++i) {
    if (!fields[i].has_symbol()) continue;
    const std::string& name = fields[i].spelling();
    if (!template_has_key(session.data_pointer, name)) continue;
    const bool filled_by_last_row =
        same_record &&
        std::find(previous.keys.begin(), previous.keys.end(), name) != previous.keys.end();
    if (!is_unfilled(lookup(session.data, name)) && !filled_by_last_row) continue;
    if (assign(session.data, Value::word(name), row[i])) filled.keys.push_back(name);
  }
  previous = std::move(filled);
}

void update_ui_on_state_change(Session& session) {
  if (session.ui != nullptr)
    session.ui->update_processing_state(session.parser_state.is_process_active,
                                        session.parser_state.processed_count);
}

CountResult odbc_count_request(Session& session) {
  SqlStatement* statement = source_statement(session);
  if (statement == nullptr) return make_error(ErrorId::NoDbConnection);
  std::vector<Value> rows;
  try {
    rows = query_rows(*statement, count_of_unprocessed_files_sql_query(session));
  } catch (const Error& e) {
    session.console.line("[ERROR] Connection not open or connection error!");
    session.console.line(diagnostics_text(e.value()));
    return e.value();
  }
  std::optional<std::int64_t> count;
  if (!rows.empty() && rows.front().is_block() && !rows.front().as_block().empty()) {
    count = as_count(rows.front().as_block().values().front());
  }
  if (!count) return make_error("The count query returned no number");
  session.console.line("Total count(*):", std::to_string(*count));
  update_ui_on_state_change(session);
  return *count;
}

namespace {

// One run of the loop: what it keeps from batch to batch.
struct LoopRun {
  LoopRun(Session& s, const DocumentSteps& st)
      : session(s),
        steps(st),
        progress(s.ui == nullptr && ProgressLine::stderr_is_terminal()),
        claim(claim_kind(s)),
        worker(worker_slot_from_environment()),
        marks(st.shared_marks_interval) {}
  Session& session;
  const DocumentSteps& steps;
  ProgressLine progress;
  ExtraColumnFill extra_fill;
  const ClaimKind claim;
  const std::optional<WorkerSlot> worker;
  std::optional<QueueFileLock> queue_lock;
  PendingMarks marks;  // ends before the queue lock
  bool counted = false;
};

// What fetching a batch gave: rows to take, an empty queue (the run is done), or a stop.
struct Batch {
  enum class Outcome { Rows, QueueEmpty, Stop } outcome = Outcome::Rows;
  std::vector<Value> rows;
  MaybeError error;  // why the run stops
};

// What taking one row gave.
enum class RowOutcome {
  Delivered,      // delivered and marked
  DoneElsewhere,  // another run finished it
  HeldElsewhere,  // another run holds it: it may come back in the next batch
  Failed,         // delivery, mark or a raised step failed: the run stops before the next row
  Stop,           // the run ends at this row (path, parse, empty document)
};
struct RowResult {
  RowOutcome outcome = RowOutcome::Delivered;
  MaybeError error;
};

// A SQLite queue is run by one run at a time: the lock on its file is held for the whole run.
MaybeError lock_sqlite_queue(LoopRun& run) {
  Session& session = run.session;
  if (source_statement(session) == nullptr ||
      !session.config.source_database.is(DatabaseKind::SQLite) || !session.config.sqlite_db_path) {
    return std::nullopt;
  }
  auto taken = QueueFileLock::take(*session.config.sqlite_db_path);
  if (!taken.lock) {
    session.console.line(taken.refusal);
    return make_error(taken.refusal);
  }
  run.queue_lock = std::move(taken.lock);
  return std::nullopt;
}

void report_empty_queue(Session& session) {
  alert_message_generator(session, "No files for processing");
  session.console.line("[ERROR] No files for processing");
}

// Sets the run flag, runs the batch query and copies its rows.
Batch fetch_batch(LoopRun& run) {
  Session& session = run.session;
  session.parser_state.is_process_active = true;
  SqlStatement* statement = source_statement(session);
  if (statement == nullptr) return {Batch::Outcome::Stop, {}, make_error(ErrorId::NoDbConnection)};
  if (!active_sub_configuration(session)) {
    const std::string text =
        "[ERROR] The job has no sub-configuration at job-number in where-condition";
    session.console.line(text);
    return {Batch::Outcome::Stop, {}, make_error(text)};
  }
  if (run.progress.enabled() && !run.counted) {
    run.progress.set_total(waiting_rows(session));
    run.counted = true;
  }
  Batch batch;
  try {
    batch.rows = query_rows(*statement,
                            claiming_batch_query(run.claim, generate_full_select_query(session)));
  } catch (const Error& e) {
    session.console.line("[ERROR] Connection not open or connection error!");
    session.console.line(diagnostics_text(e.value()));
    return {Batch::Outcome::Stop, {}, e.value()};
  }
  if (batch.rows.empty()) {
    report_empty_queue(session);
    return {Batch::Outcome::QueueEmpty, {}, std::nullopt};
  }
  session.parser_state.count = static_cast<int>(batch.rows.size());
  session.console.line("count-files-in-response:", std::to_string(batch.rows.size()));
  run.progress.batch_started(session.parser_state.count);
  return batch;
}

// Prints why the run does not go on to the next row: the unknown chains the parser met, or the
// cleared run flag.
void report_stop_before_row(Session& session) {
  const ParserState& state = session.parser_state;
  if (!state.unknown_tag_list.empty()) {
    session.console.line("[ERROR] Can't parse file from DB. There is some unknown-tag-list");
    if (session.ui == nullptr) {
      for (const auto& chain : state.unknown_tag_list) session.console.line(chain);
    }
    return;
  }
  session.console.line("[Warning] Parsing was stopped!");
}

// Checked before each row: unknown chains pending or a cleared flag end the run. The error is
// the failure of an earlier row, if one cleared the flag.
MaybeError stop_before_row(Session& session, const MaybeError& failure) {
  const ParserState& state = session.parser_state;
  if (state.unknown_tag_list.empty() && state.is_process_active) return std::nullopt;
  report_stop_before_row(session);
  if (failure) return failure;
  return make_error(state.unknown_tag_list.empty() ? ErrorId::ParsingStopped
                                                   : ErrorId::UnknownTags);
}

// A row whose id is NULL ends the run before it is taken: reported, raised as an alert, the flag
// cleared, then the run ends as a stop does.
ErrorValue stop_at_null_id(Session& session) {
  ErrorValue null_id = stop_on_row(session, "[ERROR] id field is NULL");
  report_stop_before_row(session);
  return null_id;
}

// Parses the row's file and checks the document holds values; the error ends the run with the
// row still waiting.
MaybeError parse_row_file(LoopRun& run, const std::string& path_column) {
  Session& session = run.session;
  ParserState& state = session.parser_state;
  state.file_full_path = xml_file_path(session.config.root_xml_folder, path_column);
  update_ui_on_state_change(session);
  MaybeError parsed = run.steps.parse(session);
  if (!parsed && holds_parsed_values(session)) return std::nullopt;
  state.is_process_active = false;
  const ErrorValue error = parsed ? *parsed : refuse_empty_document(session);
  alert_message_generator(session, error.message());
  session.console.line("[ERROR] Parsing From DB was stoppend because an error:", error.message());
  return error;
}

// Claims the row, parses its file, fills the extra columns, delivers the document and marks
// the row.
RowResult take_row(LoopRun& run, const std::vector<Value>& fields, const std::vector<Value>& row,
                   const Value& id) {
  Session& session = run.session;
  ParserState& state = session.parser_state;
  if (row.size() < 2 || !(row[1].is_string() || row[1].is(Kind::File))) {
    return {RowOutcome::Stop, stop_on_row(session, "[ERROR] xml_path field is NULL")};
  }
  RowResult result;
  try {
    // Held until the row is marked; a row another run holds or finished is skipped.
    RowClaim row_claim(session, run.claim, id);
    if (!row_claim.held()) {
      run.progress.row_finished(state.processed_count);
      return {row_claim.held_by_another() ? RowOutcome::HeldElsewhere : RowOutcome::DoneElsewhere,
              std::nullopt};
    }
    if (MaybeError parsed = parse_row_file(run, row[1].as_string())) {
      return {RowOutcome::Stop, parsed};
    }
    fill_extra_columns(session, fields, row, run.extra_fill);
    result.error = try_to_insert_data_to_db(session, id, run.steps,
                                            row_claim.began_target_transaction(), &run.marks);
    if (result.error) {
      result.outcome = RowOutcome::Failed;
    } else {
      ++state.processed_count;
    }
  } catch (const Error& e) {
    // A step raised instead of returning: the run ends with the error's own message and the row
    // stays waiting (its transaction, if any, was rolled back).
    result.outcome = RowOutcome::Failed;
    if (is_connection_lost(e)) {
      // Raised here only by the row's claim, which runs on the target connection when it locks
      // the row in the document's transaction.
      const char* role = run.claim == ClaimKind::RowLock ? "target" : "source";
      result.error = stop_on_row(session, connection_lost_line(role, id));
      session.console.line(diagnostics_text(e.value()));
    } else {
      result.error = stop_on_row(session, "[ERROR] " + e.value().message());
    }
  }
  update_ui_on_state_change(session);
  run.progress.row_finished(state.processed_count);
  return result;
}

// Takes the rows of one batch this run is to take. Outcome Rows when the next batch is due;
// otherwise a stop, or QueueEmpty when every row was held by other runs (the batch would come
// back unchanged).
Batch take_batch(LoopRun& run, const std::vector<Value>& rows) {
  Session& session = run.session;
  const std::vector<Value> fields = select_fields(session);
  MaybeError failure;  // a row's failure: the run stops before the next row
  int rows_moved = 0;  // rows this run took or found finished by another run
  const auto [first_row, end_row] = worker_share(rows.size(), run.claim, run.worker);
  for (std::size_t at = first_row; at < end_row; ++at) {
    const std::vector<Value> row =
        rows[at].is_block() ? rows[at].as_block().values() : std::vector<Value>{};
    const Value id = row.empty() ? Value() : row[0];
    if (id.is_none()) return {Batch::Outcome::Stop, {}, stop_at_null_id(session)};
    if (MaybeError stop = stop_before_row(session, failure)) {
      return {Batch::Outcome::Stop, {}, std::move(stop)};
    }

    RowResult taken = take_row(run, fields, row, id);
    switch (taken.outcome) {
      case RowOutcome::Delivered:
      case RowOutcome::DoneElsewhere:
        ++rows_moved;
        break;
      case RowOutcome::HeldElsewhere:
        break;
      case RowOutcome::Failed:
        ++rows_moved;
        failure = std::move(taken.error);
        break;
      case RowOutcome::Stop:
        return {Batch::Outcome::Stop, {}, std::move(taken.error)};
    }
  }
  if (!session.parser_state.is_process_active) {
    return {Batch::Outcome::Stop,
            {},
            failure ? std::move(failure) : MaybeError(make_error(ErrorId::ParsingStopped))};
  }
  if (rows_moved == 0) {
    report_empty_queue(session);
    return {Batch::Outcome::QueueEmpty, {}, std::nullopt};
  }
  return {Batch::Outcome::Rows, {}, std::nullopt};
}

}  // namespace

MaybeError run_processing_loop(Session& session, const DocumentSteps& steps) {
  LoopRun run(session, steps);
  if (MaybeError refused = lock_sqlite_queue(run)) return refused;
  if (source_statement(session) != nullptr) warn_of_redelivery(session);
  MaybeError ended;
  while (true) {
    const Batch batch = fetch_batch(run);
    if (batch.outcome != Batch::Outcome::Rows) {
      ended = batch.error;
      break;
    }
    const Batch taken = take_batch(run, batch.rows);
    if (taken.outcome != Batch::Outcome::Rows) {
      ended = taken.error;
      break;
    }
    // The next batch query must not meet rows whose marks are still open.
    if (MaybeError failed = run.marks.commit(session)) {
      ended = failed;
      break;
    }
  }
  // The marks still open belong to delivered documents, whatever ended the run.
  MaybeError committed = run.marks.commit(session);
  return ended ? ended : committed;
}

MaybeError start_stop_db_processing(Session& session) {
  ParserState& state = session.parser_state;
  state.is_process_active = !state.is_process_active;
  if (state.is_process_active) {
    update_ui_on_state_change(session);
    return run_processing_loop(session, default_document_steps());
  }
  if (session.ui != nullptr && state.is_source_db_connected) {
    state.processed_count = 0;
    update_ui_on_state_change(session);
  }
  return std::nullopt;
}

}  // namespace lorvane
