// The written forms of single values, shared by the writer and by Form.
#pragma once

#include <string>
#include <string_view>

#include "store/value.h"

namespace lorvane::notation {

std::string float_text(double d);                // always with a decimal point: 12.0
std::string quoted_text(std::string_view text);  // "..." or {...} with caret escapes
void append_quoted_text(std::string& out, std::string_view text);  // the same, appended
std::string char_text(char32_t c);                                 // #"a"
std::string date_text(const Date& d);  // 2024-01-31, 2024-01-31/10:30, .../10:30:15
std::string time_text(const TimeOfDay& t);
std::string tuple_text(const Tuple& t);
std::string file_text(std::string_view path);  // %name or %"name with blanks"
// Appends the text of a value written the same by the writer and by Form (none, logic, numbers,
// dates, times, tuples) and returns true; returns false, appending nothing, for other kinds.
bool append_scalar_text(std::string& out, const Value& v);
// A map's pairs, one per line ("key: value"), without the enclosing #( and ).
std::string map_pairs_text(const Map& m, int indent_step);

}  // namespace lorvane::notation
