// What a per-section index of a rule map was built from: the section's symbol and the map
// itself, kept alive so that a map at the same address is always the same map. An index is
// built on first use and dropped at the start of every parse (the rules do not change during
// one).
#pragma once

#include "store/value.h"

namespace lorvane {

class SectionRulesStamp {
 public:
  void clear() { valid_ = false; }
  // Whether the index must be built anew for this section and rule map; when so, the stamp
  // takes them as what the new index is built from.
  bool renew(const Value& section, const Value& rules) {
    const bool same = valid_ && section_ == &section.symbol() && rules.kind() == rules_.kind() &&
                      (!rules.is_map() || &rules.as_map() == &rules_.as_map());
    if (same) return false;
    take(section, rules);
    return true;
  }

 private:
  // Out of line: the check every value makes stays small.
  [[gnu::noinline]] void take(const Value& section, const Value& rules) {
    valid_ = true;
    rules_ = rules;
    section_ = &section.symbol();
  }

  bool valid_ = false;
  Value rules_;
  const Symbol* section_ = nullptr;
};

}  // namespace lorvane
