/*
 * Counts calls per function name and hands out each planned fault once, so before_call must run
 * once per call or the numbering drifts.
 */
#include "odbc/call_seam.h"

#include <string_view>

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
  if (last_name_ == nullptr || *last_name_ != function) {
    auto it = counts_.find(std::string_view(function));
    if (it == counts_.end()) it = counts_.emplace(function, 0).first;
    // Map nodes stay put as entries are added, so these pointers remain good.
    last_name_ = &it->first;
    last_count_ = &it->second;
  }
  int& count = *last_count_;
  ++count;
  if (faults_.empty()) return std::nullopt;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // Planned after 3 calls with nth 2, a fault fires on the fifth: 5 - 3 = 2.
    if (it->fault.function == function && count - it->start == it->fault.nth) {
      Fault f = it->fault;
      faults_.erase(it);
      return f;
    }
  }
  return std::nullopt;
}

}  // namespace lorvane::odbc
