// Normalisation of a subsection template that the user edited as text: every fill slot is reset
// to none, while the values that describe the template itself (the `tag` key and the keys whose
// value is an issue such as #guid) are kept.
#pragma once

#include <string>
#include <vector>

#include "store/value.h"

namespace lorvane {

// The spellings of all keys, at any depth, whose value is an issue, in the order met
// depth-first, each once (compared without regard to letter case).
std::vector<std::string> get_list_of_words_with_hashes_for_subsection(const Value& block);

// A deep copy of the template in which every scalar value is none, except the value of a `tag`
// key and the values of keys named in get_list_of_words_with_hashes_for_subsection (wherever
// they occur). Node blocks (and maps) are kept and walked; keys and new-line flags are kept.
// The argument is not changed.
Value set_all_values_to_none_for_data(const Value& block);

}  // namespace lorvane
