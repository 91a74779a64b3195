#include "parser/chain_text.h"

#include "store/value.h"

namespace lorvane {

void ChainText::clear() {
  text_.clear();
  ascii_folded_.clear();
  marks_.clear();
  name_is_ascii_.clear();
  non_ascii_names_ = 0;
  unicode_folded_valid_ = false;
}

void ChainText::push(std::string_view name) {
  const bool first = marks_.empty();
  marks_.push_back(text_.size());
  if (!first) {
    text_ += ' ';
    ascii_folded_ += ' ';
  }
  text_ += name;
  const std::size_t from = ascii_folded_.size();
  ascii_folded_ += name;
  bool ascii = true;
  for (std::size_t i = from; i < ascii_folded_.size(); ++i) {
    char& c = ascii_folded_[i];
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  name_is_ascii_.push_back(ascii);
  if (!ascii) ++non_ascii_names_;
  unicode_folded_valid_ = false;
}

void ChainText::pop() {
  if (marks_.empty()) return;
  text_.resize(marks_.back());
  ascii_folded_.resize(marks_.back());
  marks_.pop_back();
  if (!name_is_ascii_.back()) --non_ascii_names_;
  name_is_ascii_.pop_back();
  unicode_folded_valid_ = false;
}

void ChainText::assign(const std::vector<std::string>& stack) {
  clear();
  for (const std::string& name : stack) push(name);
}

std::string_view ChainText::folded() const {
  if (ascii()) return ascii_folded_;
  if (!unicode_folded_valid_) {
    unicode_folded_ = fold_case(text_);
    unicode_folded_valid_ = true;
  }
  return unicode_folded_;
}

}  // namespace lorvane
