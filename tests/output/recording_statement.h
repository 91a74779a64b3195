// A target statement that records what the SQL output sends and can refuse chosen statements.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/target_statement.h"
#include "store/notation.h"

namespace lorvane::testing {

class RecordingStatement : public TargetStatement {
 public:
  struct Call {
    std::string sql;
    std::vector<Value> rows;  // empty for execute()
  };

  // Refuses every statement whose text contains `part`, with the given diagnostics.
  void refuse(std::string part, std::string diagnostics) {
    refusals_.push_back({std::move(part), std::move(diagnostics)});
  }

  void execute(const std::string& sql) override { record(sql, {}); }
  void execute_prepared(const std::string& sql, const std::vector<Value>& rows) override {
    record(sql, rows);
  }

  std::vector<Call> calls;

 private:
  std::vector<std::pair<std::string, std::string>> refusals_;
  void record(const std::string& sql, const std::vector<Value>& rows) {
    for (const auto& [part, diagnostics] : refusals_) {
      if (sql.find(part) != std::string::npos) {
        // The shape of the database library's errors: the records in the second argument.
        raise(library_error(ErrorId::BadBad, {"23505", diagnostics}, {"23505"}));
      }
    }
    calls.push_back({sql, rows});
  }
};

}  // namespace lorvane::testing
