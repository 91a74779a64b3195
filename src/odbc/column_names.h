// Column names as words: the driver's names normalised to lower-case hyphenated words
// (CustomerID -> customer-id, order_date -> order-date).
#pragma once

#include <string>
#include <string_view>

namespace lorvane::odbc {

std::string as_column(std::string_view name);
// True when the text is a valid word of the block notation.
bool is_word_text(std::string_view text);

}  // namespace lorvane::odbc
