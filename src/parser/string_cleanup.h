// Cleanup of a value text before it is used: &quot; and apostrophes become double quotes, the
// text is trimmed, runs of blanks collapse, and one pair of enclosing quotes is removed.
#pragma once

#include <string>

namespace lorvane {

// Changes the text in place.
void string_cleanup(std::string& text);

}  // namespace lorvane
