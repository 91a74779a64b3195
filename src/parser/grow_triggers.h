// The triggers of one section's grow rules as a table from the folded element name to its node,
// so that the opening-tag hook costs one hash probe per tag instead of a walk over every
// trigger with a comparison per trigger. The answers are find_tag_for_growing's.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "store/value.h"

namespace lorvane {

class GrowTriggers {
 public:
  // Built from the grow rules (section -> block of node / block-of-triggers pairs).
  GrowTriggers(const Value& grow_rules, const Value& section);

  // The node name (a word) whose trigger list holds the element name, or none.
  Value find(std::string_view element_name) const;
  // Whether the table was built for this section.
  bool built_for(const Value& section) const;

 private:
  std::unordered_map<std::string, Value, TextHash, std::equal_to<>> nodes_;  // folded trigger
  Kind section_kind_;
  const Symbol* section_symbol_ = nullptr;
  mutable std::string folded_;  // scratch for the folded element name
};

}  // namespace lorvane
