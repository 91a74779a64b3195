// Cleanup of a value text before it is used: &quot; and apostrophes become double quotes, the
// text is trimmed, runs of blanks collapse, and one pair of enclosing quotes is removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// Changes the text in place.
void string_cleanup(std::string& text);
// Whether the cleanup would leave the text as it is.
bool is_clean_text(std::string_view text);
// The cleaned text where it is a part of the text itself: the text as it is, or what lies
// between its one pair of enclosing quotes (a scanned attribute value). Nothing when the
// cleanup has to build it.
std::optional<std::string_view> cleaned_in_place(std::string_view text);

}  // namespace lorvane
