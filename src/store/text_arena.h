// The texts of one parsed document's string values, laid end to end in a few large blocks
// instead of one heap block (and one control block) per string. A value made here shares the
// arena: the blocks live while any value of the document does, and go with the last of them.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace lorvane {

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of `text` at the end of the arena; stays where it is for the arena's life.
  std::string_view append(std::string_view text);
  // The bytes taken by the blocks.
  std::size_t bytes() const { return bytes_; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t bytes_ = 0;
};

// A string value whose text is a copy of `text` in `arena`; the value keeps the arena alive.
Value arena_string(const std::shared_ptr<TextArena>& arena, std::string_view text);

// Whether kept_in_arena would move the value's text: a string that holds its own text.
inline bool goes_to_arena(const Value& value) {
  return value.is_string() && !value.has_shared_text();
}

// `value` itself, or, when it goes_to_arena, the same string with its text in `arena` (its
// new-line flag kept).
Value kept_in_arena(const std::shared_ptr<TextArena>& arena, Value value);

}  // namespace lorvane
