#include "parser/chain_text.h"

#include <algorithm>
#include <cstring>

#include "store/value.h"

namespace lorvane {

void ChainText::clear() {
  size_ = 0;
  marks_.clear();
  non_ascii_names_ = 0;
  unicode_folded_valid_ = false;
}

void ChainText::reserve(std::size_t size) {
  const std::size_t capacity = std::max<std::size_t>({size, 2 * capacity_, 64});
  auto text = std::make_unique<char[]>(capacity);
  auto folded = std::make_unique<char[]>(capacity);
  if (size_ > 0) {
    std::memcpy(text.get(), text_.get(), size_);
    std::memcpy(folded.get(), ascii_folded_.get(), size_);
  }
  text_ = std::move(text);
  ascii_folded_ = std::move(folded);
  capacity_ = capacity;
}

void ChainText::push(std::string_view name) {
  const std::size_t before = size_;
  if (size_ + name.size() + 1 > capacity_) reserve(size_ + name.size() + 1);
  char* text = text_.get();
  char* folded = ascii_folded_.get();
  // Locals, so that the byte stores need not be taken as changing the members.
  std::size_t size = size_;
  std::uint64_t hash = kTextHashSeed;
  if (!marks_.empty()) {
    hash = text_hash_step(marks_.back().hash_after, ' ');
    text[size] = ' ';
    folded[size] = ' ';
    ++size;
  }
  unsigned char high = 0;
  for (const char c : name) {
    const char f = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    text[size] = c;
    folded[size] = f;
    ++size;
    high |= static_cast<unsigned char>(c);
    hash = text_hash_step(hash, f);
  }
  size_ = size;
  const bool ascii = high < 0x80;
  marks_.push_back({before, hash, ascii});
  if (!ascii) ++non_ascii_names_;
  unicode_folded_valid_ = false;
}

void ChainText::pop() {
  if (marks_.empty()) return;
  size_ = marks_.back().size_before;
  if (!marks_.back().ascii) --non_ascii_names_;
  marks_.pop_back();
  unicode_folded_valid_ = false;
}

void ChainText::assign(const std::vector<std::string>& stack) {
  clear();
  for (const std::string& name : stack) push(name);
}

std::string_view ChainText::folded() const {
  if (ascii()) return {ascii_folded_.get(), size_};
  if (!unicode_folded_valid_) {
    unicode_folded_ = fold_case(text());
    unicode_hash_ = text_hash(unicode_folded_);
    unicode_folded_valid_ = true;
  }
  return unicode_folded_;
}

HashedText ChainText::unicode_folded_key() const {
  const std::string_view text = folded();
  return {text, unicode_hash_};
}

}  // namespace lorvane
