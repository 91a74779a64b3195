// The chain text of the scanner's tag stack, kept in step with the stack as names are pushed
// and popped, so that a value's rule lookup and ignore check need no joining, folding or
// hashing of the whole chain per value.
//
// Every distinct chain met in a scan is a node, made once with its text, its folded form and
// the hash of that; a push finds the child node by the parent and the name (one probe), a pop
// steps back. A document repeats few chains many times, so the texts are built once per chain,
// and each node keeps the dispatch's last rule lookup for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/hashed_text.h"
#include "store/value.h"

namespace lorvane {

// The last rule lookup of a chain: by which table (and its build), for which section, and what
// it gave.
struct ChainMemo {
  const void* rules = nullptr;
  std::uint64_t rules_serial = 0;
  const Symbol* section = nullptr;
  Value key;
};

// The last ignore-set lookup of a chain: in which cache, against which load of its entries, and
// whether they list the chain.
struct IgnoreMemo {
  const void* cache = nullptr;
  std::uint64_t entries_serial = 0;
  bool listed = false;
};

class ChainText {
 public:
  ChainText();

  // Back to the empty chain; the nodes stay for the next scan.
  void clear();
  // Drops every node as well.
  void reset();
  std::size_t node_count() const { return nodes_.size(); }
  // The bytes of the nodes' texts (each chain is held as written and folded).
  std::size_t text_bytes() const { return text_bytes_; }
  void push(std::string_view name);
  void pop();
  // Starts again from a stack that changed behind the scanner's back.
  void assign(const std::vector<std::string>& stack);

  std::size_t depth() const { return path_.size(); }
  // The names joined by single blanks.
  std::string_view text() const { return current().text; }
  // fold_case of text(): the key of the rule tables.
  std::string_view folded() const { return current().folded; }
  // folded() with its hash.
  HashedText folded_key() const { return {current().folded, current().folded_hash}; }
  // Whether every name is ASCII; then folding each name and joining them gives folded() too.
  bool ascii() const { return current().non_ascii_names == 0; }
  // The memos of the current chain (the dispatch's to fill).
  ChainMemo& memo() const { return current().memo; }
  IgnoreMemo& ignore_memo() const { return current().ignore_memo; }

 private:
  struct Node {
    std::uint32_t index = 0;
    Node* parent = nullptr;
    std::size_t name_size = 0;  // the last name, at the end of the text
    // What followed this chain last time: its first child, and the sibling pushed after it was
    // popped. Documents repeat their shapes, so a push usually finds its node here.
    Node* first_child = nullptr;
    Node* next_sibling = nullptr;
    std::string text;
    std::string folded;
    std::uint64_t folded_hash = 0;
    std::size_t non_ascii_names = 0;
    mutable ChainMemo memo;
    mutable IgnoreMemo ignore_memo;
  };
  // A child is found by its parent's index and its name as spelt.
  struct ChildKey {
    std::uint32_t parent;
    std::string name;
  };
  struct ChildRef {
    std::uint32_t parent;
    std::string_view name;
  };
  struct ChildHash {
    using is_transparent = void;
    std::size_t operator()(const ChildRef& k) const {
      return text_hash(k.name) ^ (k.parent * 0x9E3779B97F4A7C15ull);
    }
    std::size_t operator()(const ChildKey& k) const { return (*this)(ChildRef{k.parent, k.name}); }
  };
  struct ChildEqual {
    using is_transparent = void;
    static bool same(const ChildRef& a, const ChildRef& b) {
      return a.parent == b.parent && a.name == b.name;
    }
    bool operator()(const ChildKey& a, const ChildKey& b) const {
      return same({a.parent, a.name}, {b.parent, b.name});
    }
    bool operator()(const ChildRef& a, const ChildKey& b) const {
      return same(a, {b.parent, b.name});
    }
    bool operator()(const ChildKey& a, const ChildRef& b) const {
      return same({a.parent, a.name}, b);
    }
  };

  const Node& current() const { return *current_; }
  Node* make_child(Node& parent, std::string_view name);
  Node* find_child(std::string_view name);

  std::deque<Node> nodes_;  // [0] is the empty chain; a deque keeps the nodes in place
  std::unordered_map<ChildKey, Node*, ChildHash, ChildEqual> children_;
  std::vector<Node*> path_;      // the node of each depth
  Node* current_ = nullptr;      // path_.back(), or the empty chain
  Node* last_popped_ = nullptr;  // the child of current_ popped last, if the last step was a pop
  std::size_t text_bytes_ = 0;
};

}  // namespace lorvane
