// The three token rewriters of the scanner. Each takes one tag token ("<...>") and returns the
// rewritten token; none of them validates anything.
#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// Drops the namespace prefix of the element name and of every attribute name; colons inside
// double-quoted values survive. Only the first prefix of a name goes: <a:b:c> gives <b:c>.
std::string remove_ns_from_tag(std::string_view token);
void remove_ns_from_tag(std::string_view token, std::string& out);

// Keeps "<", the text up to the first blank (U+0020 only) and the tag end ("/>" or ">").
// A token without a blank is returned unchanged.
std::string remove_attrs_from_tag(std::string_view token);
void remove_attrs_from_tag(std::string_view token, std::string& out);

// For malformed closing tags: "<" and a "/" right after it, the text after the first ":" (if
// any) up to the first blank, and the tag end.
std::string remove_attrs_and_ns_from_tag(std::string_view token);

}  // namespace lorvane
