// A small reference model of the source queue and the target for the processing-loop tests:
// the queue answers the batch query (first LIMIT waiting rows in id order) and the status
// update by the bound id; the target keeps each document's statements in its transaction and
// applies them only on commit. Either side can be told to refuse.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "core/target_statement.h"
#include "jobs/sql_port.h"
#include "store/value.h"

namespace lorvane::testing {

struct QueueRow {
  Value id;
  std::string path;
  std::vector<Value> extra;
  bool done = false;
  std::string status_sql;  // the last status update that marked it
};

struct FakeQueue {
  std::vector<QueueRow> rows;
  std::set<int> refuse_status_for;  // ids whose status update the database refuses
  bool refuse_select = false;
  std::vector<std::string> queries;  // every SELECT received
  // A transaction on the source connection: status updates wait in it until its commit.
  bool in_transaction = false;
  std::vector<std::pair<std::string, std::vector<Value>>> pending;
  std::function<void()> on_commit;  // called at each source commit (may raise)

  QueueRow* find(const Value& id) {
    for (auto& r : rows)
      if (r.id.is_integer() && id.is_integer() && r.id.as_integer() == id.as_integer()) return &r;
    return nullptr;
  }

  std::vector<Value> answer(const std::string& sql, const std::vector<Value>& params) {
    if (sql.rfind("SELECT", 0) == 0) {
      queries.push_back(sql);
      if (refuse_select)
        raise(library_error(ErrorId::BadBad, {"select", "42P01 no such table"}, {"42P01"}));
      std::vector<const QueueRow*> waiting;
      for (const auto& r : rows)
        if (!r.done) waiting.push_back(&r);
      if (sql.find("COUNT(*)") != std::string::npos) {
        return {Value::block({Value::integer(static_cast<int>(waiting.size()))})};
      }
      const auto limit = static_cast<std::size_t>(std::stoi(sql.substr(sql.find("LIMIT ") + 6)));
      std::vector<Value> out;
      for (std::size_t i = 0; i < waiting.size() && i < limit; ++i) {
        std::vector<Value> cols{waiting[i]->id, Value::string(waiting[i]->path)};
        for (const auto& e : waiting[i]->extra) cols.push_back(e);
        out.push_back(Value::block(std::move(cols)));
      }
      return out;
    }
    if (sql.rfind("UPDATE xml_files", 0) == 0) {
      const Value id = params.at(0).as_block().values().at(0);
      if (id.is_integer() && refuse_status_for.count(id.as_integer())) {
        raise(library_error(ErrorId::BadBad, {"update", "42703 column \"processed_date\" missing"},
                            {"42703"}));
      }
      if (in_transaction) {
        pending.push_back({sql, params});
        return {};
      }
      if (QueueRow* row = find(id)) {
        const bool reset = sql.find("\"parsing_status\" = NULL") != std::string::npos;
        row->done = !reset;
        row->status_sql = reset ? "" : sql;
      }
      return {};
    }
    raise("unexpected statement: " + sql);
  }
};

class FakeSourceStatement : public SqlStatement {
 public:
  explicit FakeSourceStatement(FakeQueue& queue) : queue_(queue) {}
  void run(const std::string& sql, const std::vector<Value>& rows) override {
    result_ = queue_.answer(sql, rows);
  }
  std::vector<Value> copy() override { return std::exchange(result_, {}); }
  void set_timeout(int seconds) override { timeout = seconds; }
  int timeout = 0;

 private:
  FakeQueue& queue_;
  std::vector<Value> result_;
};

class FakeSourceConnection : public SqlConnection {
 public:
  explicit FakeSourceConnection(FakeQueue& queue) : queue_(queue) {}
  std::shared_ptr<SqlStatement> open_statement() override {
    return std::make_shared<FakeSourceStatement>(queue_);
  }
  void set_autocommit(bool on) override { queue_.in_transaction = !on; }
  void end_transaction(bool commit) override {
    auto pending = std::exchange(queue_.pending, {});
    if (!commit) return;
    if (queue_.on_commit) queue_.on_commit();
    queue_.in_transaction = false;
    for (auto& [sql, params] : pending) queue_.answer(sql, params);
  }

 private:
  FakeQueue& queue_;
};

// The target: documents (the path inserted) committed, in order.
class FakeTarget : public TargetStatement {
 public:
  explicit FakeTarget(FakeQueue& queue) : queue_(queue) {}
  void execute(const std::string& sql) override { pending_.push_back({sql, {}}); }
  void execute_prepared(const std::string& sql, const std::vector<Value>& rows) override {
    if (sql.rfind("UPDATE xml_files", 0) == 0) {
      // The status update joining the document's transaction (source and target are one
      // database): checked now, applied on commit.
      const Value id = rows.at(0).as_block().values().at(0);
      if (id.is_integer() && queue_.refuse_status_for.count(id.as_integer())) {
        queue_.answer(sql, rows);
      }
    }
    pending_.push_back({sql, rows});
  }
  void begin() override {
    ++begins;
    in_transaction = true;
  }
  void commit() override {
    if (refuse_commit) {
      pending_.clear();
      in_transaction = false;
      raise(library_error(ErrorId::BadBad, {"commit", "40001 could not serialize"}, {"40001"}));
    }
    if (on_commit) {
      try {
        on_commit();
      } catch (...) {
        pending_.clear();
        in_transaction = false;
        throw;
      }
    }
    for (auto& [sql, rows] : pending_) {
      if (sql.rfind("UPDATE xml_files", 0) == 0) {
        queue_.answer(sql, rows);
      } else {
        for (const auto& r : rows) documents.push_back(r.as_block().values().at(0).as_string());
      }
    }
    pending_.clear();
    in_transaction = false;
  }
  void rollback() override {
    ++rollbacks;
    pending_.clear();
    in_transaction = false;
  }

  std::vector<std::string> documents;
  int begins = 0;
  int rollbacks = 0;
  bool in_transaction = false;
  bool refuse_commit = false;
  std::function<void()> on_commit;  // raises: the commit fails and nothing is applied

 private:
  FakeQueue& queue_;
  std::vector<std::pair<std::string, std::vector<Value>>> pending_;
};

}  // namespace lorvane::testing
