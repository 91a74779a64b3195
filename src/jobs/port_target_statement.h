// The target statement of the SQL output, over a connection and its statement: each request
// runs on the statement, and begin/commit/rollback turn autocommit off for one document and end
// its transaction. Nested begin() calls join the outer transaction; a rollback anywhere inside
// makes the outermost end roll back.
#pragma once

#include <cstddef>
#include <memory>

#include "core/target_statement.h"
#include "jobs/sql_port.h"

namespace lorvane {

class PortTargetStatement : public TargetStatement {
 public:
  // parameters_per_insert: 0 sends a table's rows as one parameter array; otherwise INSERTs
  // carry as many rows in their VALUES list as fit this many parameters (at most 1000 rows).
  PortTargetStatement(std::shared_ptr<SqlConnection> connection,
                      std::shared_ptr<SqlStatement> statement,
                      std::size_t parameters_per_insert = 0);

  void execute(const std::string& sql) override;
  void execute_prepared(const std::string& sql, const std::vector<Value>& rows) override;
  std::size_t rows_per_insert(std::size_t columns) const override;
  void begin() override;
  void commit() override;
  void rollback() override;

  bool in_transaction() const { return depth_ > 0; }

 private:
  void end(bool commit);
  std::shared_ptr<SqlConnection> connection_;
  std::shared_ptr<SqlStatement> statement_;
  std::size_t parameters_per_insert_;
  int depth_ = 0;
  bool rollback_only_ = false;
};

}  // namespace lorvane
