#include "odbc/call_seam.h"

namespace lorvane::odbc {

void CallSeam::plan(Fault fault) {
  int start = calls(fault.function);
  faults_.push_back(Planned{std::move(fault), start});
}

int CallSeam::calls(const std::string& function) const {
  auto it = counts_.find(function);
  return it == counts_.end() ? 0 : it->second;
}

std::optional<Fault> CallSeam::before_call(const char* function) {
  int& count = counts_[function];
  ++count;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->fault.function == function && count - it->start == it->fault.nth) {
      Fault f = it->fault;
      faults_.erase(it);
      return f;
    }
  }
  return std::nullopt;
}

}  // namespace lorvane::odbc
