#include "parser/chain_text.h"

namespace lorvane {

ChainText::ChainText() {
  reset();
}

void ChainText::reset() {
  path_.clear();
  children_.clear();
  nodes_.clear();
  Node& root = nodes_.emplace_back();
  root.folded_hash = text_hash("");
  current_ = &root;
  last_popped_ = nullptr;
  text_bytes_ = 0;
}

void ChainText::clear() {
  path_.clear();
  current_ = &nodes_.front();
  last_popped_ = nullptr;
}

ChainText::Node* ChainText::make_child(Node& parent, std::string_view name) {
  Node child;
  child.index = static_cast<std::uint32_t>(nodes_.size());
  child.parent = &parent;
  child.name_size = name.size();
  const bool first = &parent == &nodes_.front();
  child.text.reserve(parent.text.size() + 1 + name.size());
  child.text = parent.text;
  if (!first) child.text += ' ';
  child.text += name;
  bool ascii = true;
  for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  child.non_ascii_names = parent.non_ascii_names + (ascii ? 0 : 1);
  if (child.non_ascii_names == 0) {
    // Every name ASCII: the folded form is the text with its ASCII letters folded.
    child.folded = child.text;
    for (char& c : child.folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  } else {
    child.folded = fold_case(child.text);
  }
  child.folded_hash = text_hash(child.folded);
  text_bytes_ += child.text.size() + child.folded.size();
  Node* node = &nodes_.emplace_back(std::move(child));
  children_.emplace(ChildKey{parent.index, std::string(name)}, node);
  return node;
}

ChainText::Node* ChainText::find_child(std::string_view name) {
  // The node that followed last time, then the table.
  Node*& guess = last_popped_ ? last_popped_->next_sibling : current_->first_child;
  if (guess &&
      same_bytes(std::string_view(guess->text).substr(guess->text.size() - guess->name_size), name))
    return guess;
  const auto found = children_.find(ChildRef{current_->index, name});
  Node* child = found != children_.end() ? found->second : make_child(*current_, name);
  guess = child;
  return child;
}

void ChainText::push(std::string_view name) {
  current_ = find_child(name);
  last_popped_ = nullptr;
  path_.push_back(current_);
}

void ChainText::pop() {
  if (path_.empty()) return;
  last_popped_ = path_.back();
  path_.pop_back();
  current_ = path_.empty() ? &nodes_.front() : path_.back();
}

void ChainText::assign(const std::vector<std::string>& stack) {
  clear();
  for (const std::string& name : stack) push(name);
}

}  // namespace lorvane
