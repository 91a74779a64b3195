#include "jobs/document_delivery.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "detect/filling_stats.h"
#include "jobs/alerts.h"
#include "jobs/database_links.h"
#include "jobs/job_queries.h"
#include "jobs/sql_port.h"
#include "output/json_output.h"
#include "output/sql_output.h"
#include "output/sql_text.h"
#include "output/uniqueness_rules.h"
#include "parser/parse_file.h"
#include "store/job_record.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// Runs one step, turning a raised error into an error value.
MaybeError trapped(const std::function<MaybeError(Session&)>& step, Session& session) {
  try {
    return step(session);
  } catch (const Error& e) {
    return e.value();
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

// The transaction of one document on the target connection, rolled back unless committed. It
// may take over a transaction the row claim began (the claim locked the queue row in it).
class DocumentTransaction {
 public:
  DocumentTransaction(TargetStatement* target, bool begun) : target_(target) {
    if (target_ != nullptr && !begun) target_->begin();
  }
  ~DocumentTransaction() {
    if (target_ == nullptr) return;
    try {
      target_->rollback();
    } catch (...) {
      // Nothing was committed; the failure that brought us here is already reported.
    }
  }
  DocumentTransaction(const DocumentTransaction&) = delete;
  DocumentTransaction& operator=(const DocumentTransaction&) = delete;
  void commit() {
    TargetStatement* target = target_;
    target_ = nullptr;
    if (target != nullptr) target->commit();
  }

 private:
  TargetStatement* target_;
};

// The status update's transaction on the source connection when the target is another
// database: the row is marked in it, and it commits only after the target committed the
// document. Rolled back (and autocommit restored) unless committed.
class SourceTransaction {
 public:
  explicit SourceTransaction(SqlConnection* connection) : connection_(connection) {}
  ~SourceTransaction() {
    if (!open_) return;
    try {
      connection_->end_transaction(false);
      connection_->set_autocommit(true);
    } catch (...) {
      // A lost connection takes its transaction with it; the failure is already reported.
    }
  }
  SourceTransaction(const SourceTransaction&) = delete;
  SourceTransaction& operator=(const SourceTransaction&) = delete;
  void begin() {
    if (connection_ == nullptr) return;
    open_ = true;
    connection_->set_autocommit(false);
  }
  void commit() {
    if (!open_) return;
    open_ = false;
    end_transaction_and_autocommit(*connection_, true);
  }

 private:
  SqlConnection* connection_;
  bool open_ = false;
};

ErrorValue stop_with(Session& session, ErrorValue error, const std::string& alert_text) {
  session.parser_state.is_process_active = false;
  alert_message_generator(session, alert_text);
  return error;
}

// A statement or commit whose outcome the program did not learn: the run stops, and the row
// counts as not delivered.
ErrorValue stop_on_lost_connection(Session& session, const Error& e, const char* role,
                                   const Value& id) {
  const std::string text = connection_lost_line(role, id);
  session.console.line(text);
  session.console.line(diagnostics_text(e.value()));
  return stop_with(session, e.value(), text);
}

}  // namespace

DocumentSteps default_document_steps() {
  return DocumentSteps{
      [](Session& s) { return parse_file(s); },
      [](Session& s) { return data_to_sql(s, SqlMode::Database); },
      [](Session& s) { return send_json_to_nosql(s); },
      [](const Value& data) { return calc_stat_for_data_percent(data); },
  };
}

namespace {

// The tables of the nodes below `node`: the rows of a node go to the table named after its
// parent, so every node that holds nodes names a table.
void node_tables(const Value& node, std::vector<std::string>& out) {
  if (!node.is_block()) return;
  const auto& values = node.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const Value& child = values[i + 1];
    if (!child.is_block() || !values[i].has_symbol()) continue;
    const auto& members = child.as_block().values();
    bool holds_nodes = false;
    for (std::size_t j = 1; j < members.size(); j += 2) holds_nodes |= members[j].is_block();
    const std::string& name = values[i].spelling();
    if (holds_nodes && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    node_tables(child, out);
  }
}

}  // namespace

std::vector<std::string> tables_without_uniqueness_rule(const Session& session) {
  std::vector<std::string> missing;
  const auto name_of = [](const Value& key) {
    return key.has_symbol() ? key.spelling() : form(key);
  };
  for_each_member(session.project_state.data_templates,
                  [&](const Value& section_key, const Value& subsections) {
                    const std::string section = name_of(section_key);
                    for_each_member(subsections, [&](const Value& subsection, const Value& templ) {
                      // The subsection's table holds the root's values and those of the nodes
                      // under it.
                      std::vector<std::string> tables{name_of(subsection)};
                      node_tables(templ, tables);
                      for (const auto& table : tables) {
                        if (table_uniqueness_rule(session, section, table)) continue;
                        if (std::find(missing.begin(), missing.end(), table) == missing.end()) {
                          missing.push_back(table);
                        }
                      }
                    });
                  });
  return missing;
}

void warn_of_redelivery(Session& session) {
  const DatabaseLinks* links = session.databases.get();
  if (links == nullptr || links->targetdb_connection == nullptr || links->same_database()) return;
  if (session.config.target_database.is(DatabaseKind::NoSQL)) return;
  const auto tables = tables_without_uniqueness_rule(session);
  if (tables.empty()) return;
  std::string names;
  for (const auto& t : tables) names += (names.empty() ? "" : " ") + t;
  session.console.line(
      "[WARNING] Queue and target are two databases: a document is delivered again after a "
      "crash between the two commits, and these tables have no uniqueness rule to keep its rows "
      "once:",
      names);
}

std::string connection_lost_line(std::string_view role, const Value& id) {
  return "[ERROR] The connection to the " + std::string(role) +
         " database was lost: the run stops, and row " + form(id) +
         " is delivered again unless it was marked";
}

std::string processing_time_stamp() {
  return fmt::format("{:%Y-%m-%d %H:%M}", fmt::localtime(std::time(nullptr)));
}

bool is_forced_processing(const Session& session) {
  auto sub = active_sub_configuration(session);
  return sub && forces_processing(*sub);
}

std::string status_update_sql(const Session& session, const std::string& time_stamp,
                              std::optional<int> filling_percent) {
  std::string sql = "UPDATE " + queue_table_name(session) +
                    " SET processed_date = " + sql_quoted_text(time_stamp) +
                    ", \"parsing_status\" = 'success'";
  if (is_forced_processing(session)) sql += ", forced_processing = NULL";
  if (filling_percent) sql += ", filling_percent_stat = " + std::to_string(*filling_percent);
  sql += " WHERE id = ?;";
  return sql;
}

namespace {

// The transactions of one row: the document's on the target, and the mark's on the source
// when the target is another database. Members end in reverse order: the mark's first.
struct RowTransactions {
  RowTransactions(TargetStatement* target, bool begun, SqlConnection* source)
      : document(target, begun), mark(source) {}
  DocumentTransaction document;
  SourceTransaction mark;
};

// Runs the delivery step (SQL or the document store) inside an error trap.
MaybeError deliver_document(Session& session, const DocumentSteps& steps, bool to_nosql) {
  MaybeError delivered =
      trapped(to_nosql ? steps.deliver_to_nosql : steps.deliver_to_database, session);
  if (delivered) return stop_with(session, *delivered, delivered->message());
  return std::nullopt;
}

// The status update of row `id`: in the document's transaction when queue and target are one
// database, otherwise on the source connection after `begin_source` opened its transaction.
// `statement` receives the update's text.
MaybeError mark_row(Session& session, const Value& id, const DocumentSteps& steps,
                    const std::string& time_stamp, TargetStatement* target_transaction,
                    const std::function<void()>& begin_source, std::string& statement) {
  DatabaseLinks& links = *session.databases;
  std::optional<int> percent;
  const std::vector<Value> id_row{Value::block({id})};
  try {
    if (session.config.xml_filling_stat) {
      percent = steps.filling_percent(session.data);
      session.console.line("filling_percent_stat:", std::to_string(*percent));
    }
    statement = status_update_sql(session, time_stamp, percent);
    if (target_transaction != nullptr) {
      target_transaction->execute_prepared(statement, id_row);
    } else {
      begin_source();
      links.xml_files_statement->run(statement, id_row);
    }
  } catch (const Error& e) {
    if (is_connection_lost(e)) {
      return stop_on_lost_connection(session, e, target_transaction ? "target" : "source", id);
    }
    const std::string diagnostics = diagnostics_text(e.value());
    session.console.line("[ERROR] Please check source XML table structure");
    session.console.line(statement);
    session.console.line("--");
    session.console.line(diagnostics);
    return stop_with(session, e.value(), diagnostics);
  }
  return std::nullopt;
}

// The document's commit failed: its row waits (the caller undoes its mark).
ErrorValue target_commit_failed(Session& session, const Error& e, const Value& id) {
  if (is_connection_lost(e)) return stop_on_lost_connection(session, e, "target", id);
  session.console.line("[ERROR] The document could not be committed:", e.value().message());
  return stop_with(session, e.value(), e.value().message());
}

// The mark's commit failed: the document is in the target and its row still waits, so the next
// run delivers it again. Prints the row's line; the caller stops the run.
void report_mark_commit_failure(Session& session, const Error& e, const Value& id) {
  if (is_connection_lost(e)) {
    session.console.line(connection_lost_line("source", id));
    return;
  }
  session.console.line(
      "[ERROR] The mark of row " + form(id) + " could not be committed; it is delivered again:",
      e.value().message());
}

ErrorValue mark_commit_failed(Session& session, const Error& e, const std::vector<Value>& ids) {
  for (const Value& id : ids) report_mark_commit_failure(session, e, id);
  if (is_connection_lost(e)) {
    session.console.line(diagnostics_text(e.value()));
    return stop_with(session, e.value(), connection_lost_line("source", ids.back()));
  }
  return stop_with(session, e.value(), e.value().message());
}

// Commits the document, then the mark.
MaybeError commit_row(Session& session, const Value& id, RowTransactions& transactions) {
  try {
    transactions.document.commit();
  } catch (const Error& e) {
    // The source transaction rolls back: the row waits.
    return target_commit_failed(session, e, id);
  }
  try {
    transactions.mark.commit();
  } catch (const Error& e) {
    return mark_commit_failed(session, e, {id});
  }
  return std::nullopt;
}

// Delivery over two databases with a SQLite queue: the mark joins the run's shared source
// transaction, which commits once its interval has passed.
MaybeError deliver_with_shared_mark(Session& session, const Value& id, const DocumentSteps& steps,
                                    const std::string& time_stamp, TargetStatement* target,
                                    bool to_nosql, bool transaction_begun, PendingMarks& pending) {
  DatabaseLinks& links = *session.databases;
  DocumentTransaction document(target, transaction_begun);
  if (MaybeError failed = deliver_document(session, steps, to_nosql)) return failed;
  std::string statement;
  const auto begin_source = [&] { pending.begin(links.sourcedb_connection); };
  if (MaybeError failed =
          mark_row(session, id, steps, time_stamp, nullptr, begin_source, statement)) {
    return failed;  // the marks before it stay open and commit with the run's end
  }
  try {
    document.commit();
  } catch (const Error& e) {
    pending.undo_last_mark(*links.xml_files_statement);
    return target_commit_failed(session, e, id);
  }
  pending.add(std::move(statement), id);
  if (pending.due()) return pending.commit(session);
  return std::nullopt;
}

}  // namespace

MaybeError try_to_insert_data_to_db(Session& session, const Value& id, const DocumentSteps& steps,
                                    bool transaction_begun, PendingMarks* pending) {
  const std::string time_stamp = processing_time_stamp();
  const bool to_nosql = session.config.target_database.is(DatabaseKind::NoSQL);
  DatabaseLinks* links = session.databases.get();
  TargetStatement* target = to_nosql ? nullptr : session.data_insert_statement.get();

  if (!session.parser_state.is_source_db_connected || links == nullptr ||
      links->xml_files_statement == nullptr) {
    return make_error(ErrorId::NoDbConnection);
  }

  // One database: the mark joins the document's transaction (exactly once). Two databases: the
  // mark waits in a source transaction until the target has committed, so a crash in between
  // delivers the document again instead of losing it.
  const bool status_in_target_transaction = target != nullptr && links->same_database();
  if (pending != nullptr && !status_in_target_transaction && PendingMarks::applies(session)) {
    return deliver_with_shared_mark(session, id, steps, time_stamp, target, to_nosql,
                                    transaction_begun, *pending);
  }
  RowTransactions transactions(
      target, transaction_begun,
      status_in_target_transaction ? nullptr : links->sourcedb_connection.get());
  if (MaybeError failed = deliver_document(session, steps, to_nosql)) return failed;
  std::string statement;
  if (MaybeError failed = mark_row(
          session, id, steps, time_stamp, status_in_target_transaction ? target : nullptr,
          [&transactions] { transactions.mark.begin(); }, statement)) {
    return failed;
  }
  return commit_row(session, id, transactions);
}

bool PendingMarks::applies(const Session& session) {
  const DatabaseLinks* links = session.databases.get();
  if (links == nullptr || links->sourcedb_connection == nullptr) return false;
  if (!session.config.source_database.is(DatabaseKind::SQLite)) return false;
  return session.config.target_database.is(DatabaseKind::NoSQL) || !links->same_database();
}

PendingMarks::~PendingMarks() {
  if (!open_) return;
  try {
    end_transaction_and_autocommit(*connection_, true);
  } catch (...) {
    // Their rows wait and are delivered again.
  }
}

void PendingMarks::begin(const std::shared_ptr<SqlConnection>& connection) {
  if (open_) return;
  connection->set_autocommit(false);
  connection_ = connection;
  open_ = true;
  since_ = std::chrono::steady_clock::now();
}

void PendingMarks::add(std::string sql, const Value& id) {
  marks_.push_back(Mark{std::move(sql), id});
}

void PendingMarks::undo_last_mark(SqlStatement& statement) {
  if (!open_) return;
  open_ = false;
  std::vector<Mark> marks = std::move(marks_);
  marks_.clear();
  try {
    end_transaction_and_autocommit(*connection_, false);
    if (marks.empty()) return;
    connection_->set_autocommit(false);
    open_ = true;
    for (const Mark& mark : marks) statement.run(mark.sql, {Value::block({mark.id})});
    open_ = false;
    end_transaction_and_autocommit(*connection_, true);
  } catch (...) {
    // Those rows wait: the next run delivers their documents again.
    if (open_) {
      open_ = false;
      try {
        end_transaction_and_autocommit(*connection_, false);
      } catch (...) {
      }
    }
  }
}

bool PendingMarks::due() const {
  return open_ && std::chrono::steady_clock::now() - since_ >= interval_;
}

MaybeError PendingMarks::commit(Session& session) {
  if (!open_) return std::nullopt;
  open_ = false;
  std::vector<Value> ids;
  ids.reserve(marks_.size());
  for (const Mark& mark : marks_) ids.push_back(mark.id);
  marks_.clear();
  try {
    end_transaction_and_autocommit(*connection_, true);
  } catch (const Error& e) {
    if (ids.empty()) return stop_with(session, e.value(), e.value().message());
    return mark_commit_failed(session, e, ids);
  }
  return std::nullopt;
}

}  // namespace lorvane
