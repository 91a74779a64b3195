// The chain text of the scanner's tag stack, kept in step with the stack as names are pushed
// and popped, so that a value's rule lookup and ignore check need no joining, folding or
// hashing of the whole chain per value.
//
// Every distinct chain met in a scan is a node that holds only its last name (as spelt and
// folded, folded once) and points to its parent; the hashes of the chain's keys grow from the
// parent's with the name, and a key is compared with a table's text by walking back through the
// parents. So a chain costs its last name, whatever its depth. A push finds the child node by
// the parent and the name (one probe), a pop steps back. A document repeats few chains many
// times, so each node keeps the dispatch's last rule lookup for it.
//
// The nodes kept are bounded: when they pass the caps (counted beyond the chain being scanned)
// they are dropped, between scans or in the middle of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "parser/hashed_text.h"
#include "store/value.h"

namespace lorvane {

// The last rule lookup of a chain: by which build of a rule table (its serial, unique in the
// process), for which section, and what it gave.
struct ChainMemo {
  std::uint64_t rules_serial = 0;
  const Symbol* section = nullptr;
  Value key;
};

// The last ignore-set lookup of a chain: against which load of a cache's entries (its
// generation, unique in the process), and whether they list the chain.
struct IgnoreMemo {
  std::uint64_t entries_generation = 0;
  bool listed = false;
};

class ChainText {
 public:
  static constexpr std::size_t kMaxKeptChains = 100000;
  static constexpr std::size_t kMaxKeptBytes = std::size_t{16} << 20;

  explicit ChainText(std::size_t max_kept_chains = kMaxKeptChains,
                     std::size_t max_kept_bytes = kMaxKeptBytes);
  ChainText(const ChainText&) = delete;
  ChainText& operator=(const ChainText&) = delete;

  // Back to the empty chain; the nodes stay for the next scan (unless they pass the caps).
  void clear();
  // Drops every node as well.
  void reset();
  std::size_t node_count() const { return nodes_.size(); }
  // The bytes of the nodes' names (each held as spelt and, where that differs, folded).
  std::size_t text_bytes() const { return text_bytes_; }
  void push(std::string_view name);
  void pop();
  // Starts again from a stack that changed behind the scanner's back.
  void assign(const std::vector<std::string>& stack);

  std::size_t depth() const { return path_.size(); }
  // The names joined by single blanks (laid out on each call).
  std::string text() const;
  // fold_case of text(): the key of the rule tables (laid out on each call).
  std::string folded() const;
  // folded() with its hash, not laid out: a table compares it through the nodes.
  HashedText folded_key() const;
  // The key of the ignore files: the names folded one by one and joined by single blanks. The
  // same as folded_key() when keys_agree().
  HashedText ignore_key() const;
  std::string ignore_text() const;
  // Whether every name is valid UTF-8; then folding the whole text folds each name as alone,
  // and the rule key and the ignore key are one text.
  bool keys_agree() const { return current().invalid_names == 0; }
  // The memos of the current chain (the dispatch's to fill).
  ChainMemo& memo() const { return current().memo; }
  IgnoreMemo& ignore_memo() const { return current().ignore_memo; }
  // A number the owner of this chain text keeps with the current chain; 0 on a new node (a
  // node dropped by the caps comes back with 0).
  std::uint32_t& slot() const { return current().slot; }

 private:
  struct Node {
    Node* parent = nullptr;
    // What followed this chain last time: its first child, and the sibling pushed after it was
    // popped. Documents repeat their shapes, so a push usually finds its node here.
    Node* first_child = nullptr;
    Node* next_sibling = nullptr;
    // The last name as spelt, then fold_case of it when that is not the name itself.
    std::string spelling;
    std::uint32_t index = 0;
    std::uint32_t name_size = 0;
    std::uint32_t invalid_names = 0;  // names of the chain that are not valid UTF-8
    // Of the names folded one by one and joined: its size and hash.
    std::uint32_t size = 0;
    std::uint64_t hash = 0;
    // Of the names with only their ASCII letters folded, joined (the rule key of a chain with a
    // name that is not valid UTF-8): its hash (the size is that of the text).
    std::uint64_t ascii_hash = 0;
    std::uint64_t child_hash = 0;  // child_hash(parent's index, name)
    mutable std::uint32_t slot = 0;
    mutable ChainMemo memo;
    mutable IgnoreMemo ignore_memo;

    std::string_view name() const { return std::string_view(spelling).substr(0, name_size); }
    std::string_view folded_view() const {
      return spelling.size() == name_size ? name() : std::string_view(spelling).substr(name_size);
    }
    // What the node adds to text_bytes_.
    std::size_t bytes() const { return spelling.size(); }
  };
  // A child is found by its parent's index and its name as spelt, in an open-addressing table
  // of nodes (a slot per node and a half, instead of a heap entry per node).
  static std::uint64_t child_hash(std::uint32_t parent, std::string_view name) {
    const std::uint64_t h = text_hash(name) ^ (parent * 0x9E3779B97F4A7C15ull);
    return h ^ (h >> 29);
  }
  Node* lookup_child(std::uint32_t parent, std::string_view name, std::uint64_t hash) const;
  void insert_child(Node* node);

  const Node& current() const { return *current_; }
  bool root(const Node& node) const { return &node == &nodes_.front(); }
  Node* make_child(Node& parent, std::string_view name);
  Node* find_child(std::string_view name);
  // Drops every node but those of the current chain, when the others pass the caps.
  void keep_within_caps();
  static bool same_folded(const void* node, std::string_view other);
  static bool same_ascii(const void* node, std::string_view other);

  std::size_t max_kept_chains_;
  std::size_t max_kept_bytes_;
  std::deque<Node> nodes_;       // [0] is the empty chain; a deque keeps the nodes in place
  std::vector<Node*> children_;  // a power of two of slots, null when free
  std::vector<Node*> path_;      // the node of each depth
  Node* current_ = nullptr;      // path_.back(), or the empty chain
  Node* last_popped_ = nullptr;  // the child of current_ popped last, if the last step was a pop
  std::size_t text_bytes_ = 0;
  std::size_t path_bytes_ = 0;  // the part of text_bytes_ held by the nodes of path_
};

}  // namespace lorvane
