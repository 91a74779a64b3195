// What a template slot holds before it is filled: none, or the word none as a template read
// from its file holds it; and the #guid marker. The words are told by their folded ids, since
// every slot of every instance is tested.
#pragma once

#include <cstdint>

#include "store/value.h"

namespace lorvane {

inline bool is_unfilled_slot(const Value& v) {
  static const std::uint32_t none = intern("none")->folded_id;
  return v.is_none() || (v.is_word() && v.symbol().folded_id == none);
}

inline bool is_guid_marker(const Value& v) {
  static const std::uint32_t guid = intern("guid")->folded_id;
  return v.is(Kind::Issue) && v.symbol().folded_id == guid;
}

}  // namespace lorvane
