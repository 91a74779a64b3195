#include "store/text_arena.h"

#include <cstring>

namespace lorvane {

namespace {

// Blocks of 256 KB: small against a large document, and a small one wastes little of one.
constexpr std::size_t kBlockSize = std::size_t{256} * 1024;
// Texts above this get a block of their own, so a long text does not waste a block's rest.
constexpr std::size_t kOwnBlockAbove = kBlockSize / 4;
// An empty text points here: a view with an address, so copies of it are well defined.
constexpr char kNoText[] = "";

}  // namespace

std::string_view TextArena::append(std::string_view text) {
  if (text.empty()) return std::string_view(kNoText);
  if (text.size() > kOwnBlockAbove) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    bytes_ += text.size();
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    return {blocks_.back().get(), text.size()};
  }
  if (text.size() > left_) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    bytes_ += kBlockSize;
    free_ = blocks_.back().get();
    left_ = kBlockSize;
  }
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

Value arena_string(const std::shared_ptr<TextArena>& arena, std::string_view text) {
  return Value::shared_text(arena, arena->append(text));
}

Value kept_in_arena(const std::shared_ptr<TextArena>& arena, Value value) {
  if (!goes_to_arena(value)) return value;
  Value kept = arena_string(arena, value.text());
  kept.set_new_line(value.new_line());
  return kept;
}

}  // namespace lorvane
