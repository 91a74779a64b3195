// UTF-8 (the value tree) <-> UTF-16 (the ODBC wide API). Invalid input bytes become U+FFFD so a
// bad text never stops a conversion.
#pragma once

#include <string>
#include <string_view>

namespace lorvane::odbc {

std::u16string to_utf16(std::string_view utf8);
// The number of UTF-16 units of the text; and the units written to the bytes at `out` (room for
// as many units), in the machine's byte order, returning how many were written.
std::size_t utf16_length(std::string_view utf8);
std::size_t write_utf16(std::string_view utf8, void* out);
std::string to_utf8(std::u16string_view utf16);
// Reads `units` UTF-16 units from a raw buffer (little-endian, as the driver wrote them).
std::string utf8_from_units(const void* data, std::size_t units);

}  // namespace lorvane::odbc
