// The text of an XML file in UTF-8, whatever it was written in: a byte order mark (UTF-8,
// UTF-16, UTF-32) or else the encoding its XML declaration names says how to read the bytes, and
// anything but UTF-8 is converted (iconv) before the scan, which reads UTF-8 only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// The encoding the bytes say they are in ("UTF-16LE", "windows-1251", ...), or nothing for
// UTF-8 (also when they say nothing, or say ASCII). `mark_size` gets the length of a byte
// order mark at the start.
std::optional<std::string> declared_encoding(std::string_view bytes, std::size_t& mark_size);

// Converts the text to UTF-8 in place. Bytes that are not valid in the encoding become U+FFFD.
// Returns the problem when the encoding is not one the converter knows (the text is unchanged).
std::optional<std::string> convert_to_utf8(std::string& text);

}  // namespace lorvane
