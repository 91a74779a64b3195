// Blocks whose keys a shape holds: the shapes' successors and the block operations that keep a
// block in that form.
#include <cstddef>
#include <iterator>
#include <utility>

#include "store/value.h"

namespace lorvane {

namespace {

// Whether two keys are the same key, new-line flag included: a shared key must write as each
// block's own would.
bool same_key(const Value& a, const Value& b) {
  return a.kind() == b.kind() && a.new_line() == b.new_line() && &a.symbol() == &b.symbol();
}

// The values of pairs laid out key, value, key, value ...: every second element. The iterator
// stands on a pair's key, so the end is one past the last element.
struct PairValues {
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = Value*;
  using reference = Value&;
  Value* at;
  Value& operator*() const { return at[1]; }
  PairValues& operator++() {
    at += 2;
    return *this;
  }
  PairValues operator++(int) {
    PairValues before = *this;
    at += 2;
    return before;
  }
  bool operator==(const PairValues&) const = default;
};

bool all_shareable(const std::vector<Value>& pairs) {
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    if (!BlockShape::shareable(pairs[i])) return false;
  }
  return true;
}

}  // namespace

ShapePtr BlockShape::uniform(const Value& key) {
  thread_local std::vector<ShapePtr> made;
  for (const ShapePtr& shape : made) {
    if (same_key(shape->keys_.front(), key)) return shape;
  }
  ShapePtr shape = ShapePtr::make(std::vector<Value>{key});
  shape->pair_mask_ = 0;
  made.push_back(shape);
  return shape;
}

ShapePtr BlockShape::with_key_appended(const Value& key) const {
  if (!shareable(key) || is_uniform() || appended_ >= kMostAppended) return ShapePtr();
  for (const Successor& s : successors_) {
    if (s.appended && same_key(s.keys.front(), key)) return s.shape;
  }
  std::vector<Value> keys = keys_;
  keys.push_back(key);
  ShapePtr shape = ShapePtr::make(std::move(keys), appended_ + 1);
  successors_.push_back(Successor{{key}, true, shape});
  return shape;
}

ShapePtr BlockShape::with_keys_first(const std::vector<Value>& pairs) const {
  if (is_uniform()) return ShapePtr();
  const std::size_t count = (pairs.size() + 1) / 2;
  // A successor's keys are shareable (same_key compares kinds first), so one that matches
  // answers without a check of them.
  for (const Successor& s : successors_) {
    if (s.appended || s.keys.size() != count) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < count; ++i) {
      same = same_key(s.keys[i], pairs[2 * i]);
    }
    if (same) return s.shape;
  }
  if (!all_shareable(pairs)) return ShapePtr();
  std::vector<Value> first;
  first.reserve(count);
  for (std::size_t i = 0; i < pairs.size(); i += 2) first.push_back(pairs[i]);
  std::vector<Value> keys = first;
  keys.insert(keys.end(), keys_.begin(), keys_.end());
  ShapePtr shape = ShapePtr::make(std::move(keys), appended_);
  successors_.push_back(Successor{std::move(first), false, shape});
  return shape;
}

void Block::take_keys_in() const {
  std::vector<Value> pairs;
  // The room the values had for more pairs stays room for as many pairs.
  pairs.reserve(2 * values_.capacity());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    pairs.push_back(shape_->key_at(i));
    pairs.push_back(std::move(values_[i]));
  }
  values_ = std::move(pairs);
  shape_ = ShapePtr();
}

void Block::push_pair(Value key, Value value) {
  // The first pair of an empty block makes it a list of that key's pairs until another key
  // comes.
  if (!shape_ && values_.empty() && BlockShape::shareable(key)) {
    shape_ = BlockShape::uniform(key);
    values_.push_back(std::move(value));
    return;
  }
  if (shape_ && shape_->is_uniform() && same_key(shape_->key_at(0), key)) {
    values_.push_back(std::move(value));
    return;
  }
  if (shape_) {
    if (ShapePtr next = shape_->with_key_appended(key)) {
      values_.push_back(std::move(value));
      shape_ = std::move(next);
      return;
    }
    take_keys_in();
  }
  values_.push_back(std::move(key));
  values_.push_back(std::move(value));
}

void Block::insert_pairs_first(std::vector<Value>& pairs) {
  if (shape_ && pairs.size() % 2 == 0) {
    if (ShapePtr next = shape_->with_keys_first(pairs)) {
      const std::size_t count = pairs.size() / 2;
      // The block grows by exactly its new values: an insertion into a full vector would double
      // its capacity, and every instance of a large document takes one.
      if (values_.capacity() < values_.size() + count) values_.reserve(values_.size() + count);
      values_.insert(values_.begin(), std::make_move_iterator(PairValues{pairs.data()}),
                     std::make_move_iterator(PairValues{pairs.data() + pairs.size()}));
      shape_ = std::move(next);
      return;
    }
  }
  std::vector<Value>& elements = values();
  if (elements.capacity() < elements.size() + pairs.size())
    elements.reserve(elements.size() + pairs.size());
  elements.insert(elements.begin(), std::make_move_iterator(pairs.begin()),
                  std::make_move_iterator(pairs.end()));
}

}  // namespace lorvane
