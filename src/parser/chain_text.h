// The chain text of the scanner's tag stack, kept in step with the stack as names are pushed
// and popped, so that a value's rule lookup and ignore check need no joining, folding or
// hashing of the whole chain per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/hashed_text.h"

namespace lorvane {

class ChainText {
 public:
  void clear();
  void push(std::string_view name);
  void pop();
  // Starts again from a stack that changed behind the scanner's back.
  void assign(const std::vector<std::string>& stack);

  std::size_t depth() const { return marks_.size(); }
  // The names joined by single blanks.
  std::string_view text() const { return {text_.get(), size_}; }
  // fold_case of text(): the key of the rule tables.
  std::string_view folded() const;
  // folded() with its hash.
  HashedText folded_key() const {
    if (!ascii()) return unicode_folded_key();
    return {{ascii_folded_.get(), size_},
            marks_.empty() ? kTextHashSeed : marks_.back().hash_after};
  }
  // Whether every name is ASCII; then folding each name and joining them gives folded() too.
  bool ascii() const { return non_ascii_names_ == 0; }

 private:
  void reserve(std::size_t size);
  HashedText unicode_folded_key() const;

  // text_ and, beside it, the same with ASCII letters folded: size_ bytes each.
  std::unique_ptr<char[]> text_;
  std::unique_ptr<char[]> ascii_folded_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  struct Mark {
    std::size_t size_before;   // text size before the name (and its blank)
    std::uint64_t hash_after;  // text_hash of the ASCII-folded text through the name
    bool ascii;
  };
  std::vector<Mark> marks_;
  std::size_t non_ascii_names_ = 0;
  // fold_case(text) and its hash, made on demand when a name is not ASCII.
  mutable std::string unicode_folded_;
  mutable std::uint64_t unicode_hash_ = 0;
  mutable bool unicode_folded_valid_ = false;
};

}  // namespace lorvane
