#include "store/text_arena.h"

#include <cstring>

namespace lorvane {

namespace {

// Chunks of 256 KB: small against a large document, and a small one wastes little of one.
constexpr std::size_t kChunkRoom = SharedTextChunk::room_of_one_unit();
// Texts above this get a chunk of their own, so a long text does not waste a chunk's rest.
constexpr std::size_t kOwnChunkAbove = kChunkRoom / 4;

}  // namespace

TextArena::~TextArena() {
  for (const char* chunk : chunks_) SharedTextChunk::drop(chunk);
}

void TextArena::start_chunk() {
  room_ = SharedTextChunk::make(kChunkRoom);
  chunks_.push_back(room_);
  bytes_ += SharedTextChunk::kAlignment;
  free_ = room_;
  left_ = kChunkRoom;
}

std::string_view TextArena::append(std::string_view text) {
  // An empty text points at the start of a chunk's room, never past its end, where the next
  // chunk's address range begins.
  if (text.empty()) {
    if (!room_) start_chunk();
    return std::string_view(room_, std::size_t{0});
  }
  if (text.size() > kOwnChunkAbove) {
    char* own = SharedTextChunk::make(text.size());
    chunks_.push_back(own);
    bytes_ += text.size();
    std::memcpy(own, text.data(), text.size());
    return {own, text.size()};
  }
  if (text.size() > left_) start_chunk();
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

Value arena_string(const std::shared_ptr<TextArena>& arena, std::string_view text) {
  return Value::shared_text(arena->append(text));
}

Value kept_in_arena(const std::shared_ptr<TextArena>& arena, Value value) {
  if (!goes_to_arena(value)) return value;
  Value kept = arena_string(arena, value.text());
  kept.set_new_line(value.new_line());
  return kept;
}

}  // namespace lorvane
