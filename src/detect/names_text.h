// Plain text of section and subsection names for console lines.
#pragma once

#include <string>

#include "store/value.h"

namespace lorvane {

// A word's spelling, a string's text, "none" for none.
std::string name_text(const Value& name);
// Both names separated by one blank.
std::string names_text(const Value& section, const Value& sub_section);

}  // namespace lorvane
