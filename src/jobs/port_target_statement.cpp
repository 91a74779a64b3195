/*
 * Runs the SQL output's requests on the target connection and counts nested transactions, so that
 * only the outermost begin and end reach the database. Prepared texts may each get a statement
 * from a small cache, while plain texts use the one given at construction. Each begin needs one
 * matching commit or rollback.
 */
#include "jobs/port_target_statement.h"

#include <algorithm>
#include <utility>

namespace lorvane {

PortTargetStatement::PortTargetStatement(std::shared_ptr<SqlConnection> connection,
                                         std::shared_ptr<SqlStatement> statement,
                                         TargetTuning tuning)
    : connection_(std::move(connection)), statement_(std::move(statement)), tuning_(tuning) {}

void PortTargetStatement::execute(const std::string& sql) {
  statement_->run(sql);
}

void PortTargetStatement::execute_prepared(const std::string& sql, const std::vector<Value>& rows) {
  statement_for(sql).run(sql, rows);
}

SqlStatement& PortTargetStatement::statement_for(const std::string& sql) {
  if (tuning_.prepared_statements_kept == 0) return *statement_;
  const auto found = std::find_if(kept_.begin(), kept_.end(),
                                  [&sql](const KeptStatement& k) { return k.sql == sql; });
  if (found != kept_.end()) {
    // Moves the hit to the back: A B C with A used becomes B C A, so the front stays the next to
    // be closed.
    std::rotate(found, found + 1, kept_.end());
    return *kept_.back().statement;
  }
  // The least recently used statement is closed to make room.
  if (kept_.size() >= tuning_.prepared_statements_kept) kept_.erase(kept_.begin());
  kept_.push_back(KeptStatement{sql, connection_->open_statement()});
  return *kept_.back().statement;
}

std::size_t PortTargetStatement::rows_per_insert(std::size_t columns) const {
  constexpr std::size_t kMostRows = 1000;
  if (tuning_.parameters_per_insert == 0 || columns == 0) return 1;
  // With 2000 parameters, 7 columns give 285 rows, 1 column is capped at 1000, and 3000 columns
  // still give 1.
  return std::clamp<std::size_t>(tuning_.parameters_per_insert / columns, 1, kMostRows);
}

void PortTargetStatement::begin() {
  if (depth_ == 0) {
    rollback_only_ = false;
    connection_->set_autocommit(false);
  }
  // Counted only after autocommit is off, so an error there leaves no transaction counted as open.
  ++depth_;
}

void PortTargetStatement::commit() {
  if (depth_ == 0) return;
  // After begin, begin, rollback, commit, this last call still rolls back.
  if (--depth_ == 0) end(!rollback_only_);
}

void PortTargetStatement::rollback() {
  if (depth_ == 0) return;
  rollback_only_ = true;
  if (--depth_ == 0) end(false);
}

void PortTargetStatement::end(bool commit) {
  end_transaction_and_autocommit(*connection_, commit);
}

}  // namespace lorvane
