// The seam every ODBC call of one environment passes through: it counts calls per function and
// can be told to fail the Nth call of a function with a chosen SQLSTATE (tests of failure
// paths), without a driver that misbehaves on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lorvane::odbc {

// A planned failure: the `nth` call (1-based, counted from when the fault was planned) of the
// ODBC function named `function` (for example "SQLExecute") does not reach the driver and
// returns `return_code` (SQL_ERROR, -1, by default) with one diagnostic record.
struct Fault {
  std::string function;
  int nth = 1;
  std::string sqlstate = "HY000";
  std::string message = "injected fault";
  std::int32_t native = 0;
  int return_code = -1;
};

class CallSeam {
 public:
  CallSeam() = default;
  CallSeam(const CallSeam&) = delete;  // the cached counter points into counts_
  CallSeam& operator=(const CallSeam&) = delete;

  void plan(Fault fault);
  void clear() { faults_.clear(); }
  // Calls of `function` made so far (real and failed on plan).
  int calls(const std::string& function) const;

  // Called after every call with the function's name and its return code (tracing).
  std::function<void(const char* function, int return_code)> trace;

  // Used by the library for each call: counts it and yields the planned fault, if any.
  std::optional<Fault> before_call(const char* function);
  void after_call(const char* function, int return_code) const {
    if (trace) trace(function, return_code);
  }

 private:
  struct Planned {
    Fault fault;
    int start = 0;  // calls of the function when it was planned
  };
  std::vector<Planned> faults_;
  std::map<std::string, int, std::less<>> counts_;
  // The counter of the function called last: calls come in runs of one function (a parameter
  // bound per placeholder), so most calls find their counter without a lookup.
  const std::string* last_name_ = nullptr;
  int* last_count_ = nullptr;
};

}  // namespace lorvane::odbc
