// The texts of one parsed document's string values, laid end to end in a few large chunks
// instead of one heap block per string. A value made here holds the chunk of its text: a chunk
// lives while any value in it does, and goes with the last of them.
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
  ~TextArena();

  // A copy of `text` at the end of the arena, in a SharedTextChunk; stays where it is while
  // the arena or a value in its chunk lives.
  std::string_view append(std::string_view text);
  // The bytes taken by the chunks.
  std::size_t bytes() const { return bytes_; }

 private:
  // The chunks this arena made, each held once by the arena.
  std::vector<const char*> chunks_;
  char* room_ = nullptr;  // the start of the current chunk's room
  char* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t bytes_ = 0;
  void start_chunk();
};

// A string value whose text is a copy of `text` in `arena`; the value holds the text's chunk.
Value arena_string(const std::shared_ptr<TextArena>& arena, std::string_view text);

// Whether kept_in_arena would move the value's text: a string that holds its own text.
inline bool goes_to_arena(const Value& value) {
  return value.is_string() && !value.has_shared_text();
}

// `value` itself, or, when it goes_to_arena, the same string with its text in `arena` (its
// new-line flag kept).
Value kept_in_arena(const std::shared_ptr<TextArena>& arena, Value value);

}  // namespace lorvane
