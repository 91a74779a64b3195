// Walking the key/value pairs of templates and parsed data, which may be maps (the top level of
// a template) or key/value blocks (nodes and `data`).
#pragma once

#include <functional>

#include "store/value.h"

namespace lorvane {

// True for a slot that holds nothing: the absent value or the word none.
bool is_unfilled(const Value& v);

// True for a value the walk descends into (a node).
inline bool is_node(const Value& v) {
  return v.is_block() || v.is_map();
}

// Calls `visit` with every scalar pair's value, depth-first in order, descending into nodes.
// A trailing key without a value counts as a slot holding none.
void for_each_scalar(const Value& container, const std::function<void(const Value&)>& visit);

}  // namespace lorvane
