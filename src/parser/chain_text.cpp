/*
 * Walks a tree of name nodes in step with the tag stack. A push tries the node that followed last
 * time, then the probe table, and only then makes a node whose hashes continue its parent's; a pop
 * steps back and remembers where it came from. Nodes are freed only all together, so pointers,
 * indexes and the keys handed out hold until the next drop.
 */
#include "parser/chain_text.h"

#include <atomic>

namespace lorvane {

// Starts at 1, so the 0 of a fresh memo matches no number given out.
std::uint64_t unique_generation() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

char ascii_folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

ChainText::ChainText(std::size_t max_kept_chains, std::size_t max_kept_bytes)
    : max_kept_chains_(max_kept_chains), max_kept_bytes_(max_kept_bytes) {
  reset();
}

// path_ and children_ point into nodes_, so all three go together. Probing masks need a power of
// two of slots.
void ChainText::reset() {
  path_.clear();
  std::vector<Node*>(64, nullptr).swap(children_);  // and the memory of a large table goes
  nodes_.clear();
  Node& root = nodes_.emplace_back();
  root.hash = kTextHashSeed;
  root.ascii_hash = kTextHashSeed;
  current_ = &root;
  last_popped_ = nullptr;
  text_bytes_ = 0;
  path_bytes_ = 0;
}

// With path_ emptied first, the caps weigh every node, and a drop leaves the root alone.
void ChainText::clear() {
  path_.clear();
  current_ = &nodes_.front();
  last_popped_ = nullptr;
  path_bytes_ = 0;
  keep_within_caps();
}

void ChainText::keep_within_caps() {
  // The extra 1 is the root. With a cap of 2 and a chain 3 deep, 6 nodes give 6 - 3 = 3 and stay;
  // a seventh off the chain makes them go.
  if (nodes_.size() - path_.size() <= max_kept_chains_ + 1 &&
      text_bytes_ - path_bytes_ <= max_kept_bytes_)
    return;
  // The current chain is built again; everything else goes.
  std::vector<std::string> names;
  // Copies, because name() views text that reset() frees.
  names.reserve(path_.size());
  for (const Node* node : path_) names.emplace_back(node->name());
  reset();
  for (const std::string& name : names) {
    Node* child = make_child(*current_, name);
    current_->first_child = child;
    current_ = child;
    path_.push_back(child);
    path_bytes_ += child->bytes();
  }
}

ChainText::Node* ChainText::make_child(Node& parent, std::string_view name) {
  Node child;
  child.index = static_cast<std::uint32_t>(nodes_.size());
  child.parent = &parent;
  std::string folded;
  const bool valid = fold_case_checked(name, folded);
  child.spelling.reserve(name.size() + (folded != name ? folded.size() : 0));
  child.spelling.assign(name);
  child.name_size = static_cast<std::uint32_t>(name.size());
  // "Tag" is held as "Tagtag" with name_size 3, "tag" just once; folded_view() tells them apart by
  // length.
  if (folded != name) child.spelling += folded;
  child.invalid_names = parent.invalid_names + (valid ? 0 : 1);
  std::uint64_t hash = parent.hash;
  std::uint64_t ascii_hash = parent.ascii_hash;
  std::size_t size = parent.size;
  // A first name gets no blank, so "b" under "a" hashes as the joined text "a b".
  if (!root(parent)) {
    hash = text_hash_step(hash, ' ');
    ascii_hash = text_hash_step(ascii_hash, ' ');
    ++size;
  }
  child.hash = text_hash(child.folded_view(), hash);
  size += child.folded_view().size();
  child.size = static_cast<std::uint32_t>(size);
  for (const char c : name) ascii_hash = text_hash_step(ascii_hash, ascii_folded(c));
  child.ascii_hash = ascii_hash;
  text_bytes_ += child.bytes();
  Node* node = &nodes_.emplace_back(std::move(child));
  node->child_hash = child_hash(parent.index, node->name());
  insert_child(node);
  return node;
}

// A free slot proves the child absent, because nodes are never taken out singly, and insert_child
// keeps some slots free.
ChainText::Node* ChainText::lookup_child(std::uint32_t parent, std::string_view name,
                                         std::uint64_t hash) const {
  const std::size_t mask = children_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Node* node = children_[i];
    if (!node) return nullptr;
    if (node->child_hash == hash && node->parent->index == parent && same_bytes(node->name(), name))
      return node;
  }
}

void ChainText::insert_child(Node* node) {
  // At most two thirds full, so a probe ends soon on a free slot.
  if ((nodes_.size() + 1) * 3 > children_.size() * 2) {
    // With 64 slots this happens when nodes_ reaches 42. In the new 128, 43 * 3 = 129 is under
    // 256, so the inner calls do not grow again.
    std::vector<Node*> old(children_.size() * 2, nullptr);
    old.swap(children_);
    for (Node* kept : old)
      if (kept) insert_child(kept);
  }
  const std::size_t mask = children_.size() - 1;
  std::size_t i = node->child_hash & mask;
  while (children_[i]) i = (i + 1) & mask;
  children_[i] = node;
}

ChainText::Node* ChainText::find_child(std::string_view name) {
  // The node that followed last time, then the table.
  Node*& guess = last_popped_ ? last_popped_->next_sibling : current_->first_child;
  if (guess && same_bytes(guess->name(), name)) return guess;
  if (Node* found = lookup_child(current_->index, name, child_hash(current_->index, name))) {
    guess = found;
    return guess;
  }
  const std::size_t before = nodes_.size();
  keep_within_caps();
  // A drop always shrinks nodes_, since passing a cap takes nodes off the chain. guess then refers
  // into a freed node and must not be used.
  if (nodes_.size() < before) {
    // The nodes were dropped: current_ is the same chain made anew.
    last_popped_ = nullptr;
    Node* child = make_child(*current_, name);
    current_->first_child = child;
    return child;
  }
  Node* child = make_child(*current_, name);
  guess = child;
  return child;
}

void ChainText::push(std::string_view name) {
  current_ = find_child(name);
  last_popped_ = nullptr;
  path_.push_back(current_);
  path_bytes_ += current_->bytes();
}

void ChainText::pop() {
  if (path_.empty()) return;
  // If c is pushed after b is popped, c becomes b's next_sibling, and the same order later needs
  // no probe.
  last_popped_ = path_.back();
  path_bytes_ -= last_popped_->bytes();
  path_.pop_back();
  current_ = path_.empty() ? &nodes_.front() : path_.back();
}

void ChainText::assign(const std::vector<std::string>& stack) {
  clear();
  for (const std::string& name : stack) push(name);
}

std::string ChainText::text() const {
  std::string out;
  for (std::size_t i = 0; i < path_.size(); ++i) {
    if (i > 0) out += ' ';
    out += path_[i]->name();
  }
  return out;
}

std::string ChainText::ignore_text() const {
  std::string out;
  out.reserve(current().size);
  for (std::size_t i = 0; i < path_.size(); ++i) {
    if (i > 0) out += ' ';
    out += path_[i]->folded_view();
  }
  return out;
}

// One invalid name switches the whole chain to ASCII folding, so its valid names keep non-ASCII
// capitals too.
std::string ChainText::folded() const {
  if (keys_agree()) return ignore_text();
  std::string out = text();
  for (char& c : out) c = ascii_folded(c);
  return out;
}

HashedText ChainText::ignore_key() const {
  return {std::string_view(), current().hash, &current(), &same_folded};
}

// Must choose as folded() does, or the hash would belong to another text.
HashedText ChainText::folded_key() const {
  if (keys_agree()) return ignore_key();
  return {std::string_view(), current().ascii_hash, &current(), &same_ascii};
}

// For "a bc", end goes from 4 to 2 past "bc", to 1 past the blank and to 0 past "a".
bool ChainText::same_folded(const void* source, std::string_view other) {
  const Node* node = static_cast<const Node*>(source);
  if (other.size() != node->size) return false;
  std::size_t end = other.size();
  // From the last name back to the first, each after a blank but the first.
  for (; node->parent; node = node->parent) {
    const std::string_view piece = node->folded_view();
    if (end < piece.size()) return false;
    end -= piece.size();
    if (!same_bytes(other.substr(end, piece.size()), piece)) return false;
    if (node->parent->parent) {
      if (end == 0 || other[end - 1] != ' ') return false;
      --end;
    }
  }
  return end == 0;
}

// The node's size counts fully folded names, which may differ in length, so it is not compared. A
// short text fails on end, a long one leaves end above 0.
bool ChainText::same_ascii(const void* source, std::string_view other) {
  const Node* node = static_cast<const Node*>(source);
  std::size_t end = other.size();
  for (; node->parent; node = node->parent) {
    const std::string_view name = node->name();
    if (end < name.size()) return false;
    end -= name.size();
    for (std::size_t i = 0; i < name.size(); ++i)
      if (other[end + i] != ascii_folded(name[i])) return false;
    if (node->parent->parent) {
      if (end == 0 || other[end - 1] != ' ') return false;
      --end;
    }
  }
  return end == 0;
}

}  // namespace lorvane
