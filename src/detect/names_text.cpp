/*
 * Turns section and subsection names into console text, falling back to the name of the value's
 * kind when no other form applies.
 */
#include "detect/names_text.h"

namespace lorvane {

std::string name_text(const Value& name) {
  if (name.has_symbol()) return name.spelling();
  if (name.is_string()) return name.as_string();
  if (name.is_none()) return "none";
  return std::string(kind_name(name.kind()));
}

std::string names_text(const Value& section, const Value& sub_section) {
  return name_text(section) + " " + name_text(sub_section);
}

}  // namespace lorvane
