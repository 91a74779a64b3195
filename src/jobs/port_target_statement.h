// The target statement of the SQL output, over a connection and its statement: each request
// runs on the statement, and begin/commit/rollback turn autocommit off for one document and end
// its transaction. Nested begin() calls join the outer transaction; a rollback anywhere inside
// makes the outermost end roll back.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/target_statement.h"
#include "jobs/sql_port.h"

namespace lorvane {

// How the statements suit the target's driver.
struct TargetTuning {
  // 0 sends a table's rows as one parameter array; otherwise INSERTs carry as many rows in
  // their VALUES list as fit this many parameters (at most 1000 rows).
  std::size_t parameters_per_insert = 0;
  // How many prepared texts keep a statement of their own, so that a text met again (the same
  // table's INSERT for the next document) runs without being prepared again; 0 runs every text
  // on the one statement.
  std::size_t prepared_statements_kept = 0;
  // Whether the database refuses an upsert whose VALUES list holds one conflict key twice.
  bool upsert_refuses_repeated_keys = false;
};

class PortTargetStatement : public TargetStatement {
 public:
  PortTargetStatement(std::shared_ptr<SqlConnection> connection,
                      std::shared_ptr<SqlStatement> statement, TargetTuning tuning = {});

  void execute(const std::string& sql) override;
  void execute_prepared(const std::string& sql, const std::vector<Value>& rows) override;
  std::size_t rows_per_insert(std::size_t columns) const override;
  bool upsert_refuses_repeated_keys() const override {
    return tuning_.upsert_refuses_repeated_keys;
  }
  void begin() override;
  void commit() override;
  void rollback() override;

  bool in_transaction() const { return depth_ > 0; }

 private:
  void end(bool commit);
  SqlStatement& statement_for(const std::string& sql);

  struct KeptStatement {
    std::string sql;
    std::shared_ptr<SqlStatement> statement;
  };
  std::shared_ptr<SqlConnection> connection_;
  std::shared_ptr<SqlStatement> statement_;
  TargetTuning tuning_;
  std::vector<KeptStatement> kept_;  // least recently used first
  int depth_ = 0;
  bool rollback_only_ = false;
};

}  // namespace lorvane
