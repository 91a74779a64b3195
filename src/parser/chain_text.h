// The chain text of the scanner's tag stack, kept in step with the stack as names are pushed
// and popped, so that a value's rule lookup and ignore check need no joining or folding of the
// whole chain per value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  std::string_view text() const { return text_; }
  // fold_case of text(): the key of the rule tables.
  std::string_view folded() const;
  // Whether every name is ASCII; then folding each name and joining them gives folded() too.
  bool ascii() const { return non_ascii_names_ == 0; }

 private:
  std::string text_;
  std::string ascii_folded_;            // text_ with ASCII letters folded
  mutable std::string unicode_folded_;  // fold_case(text_), made on demand when not ASCII
  mutable bool unicode_folded_valid_ = false;
  std::vector<std::size_t> marks_;  // text size before each name (and its blank)
  std::vector<bool> name_is_ascii_;
  std::size_t non_ascii_names_ = 0;
};

}  // namespace lorvane
