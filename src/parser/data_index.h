// An index over `data` during the real parse, so that a fill pass costs the same however much
// `data` already holds. The documented fill pass walks the whole fill scope depth-first for
// every value: it places the value in the first unfilled slot of its key and, on its way, gives
// every #guid slot the file's GUID and drops the marker character of every key it passes. The
// index reproduces both effects exactly:
//  - per block, its own unfilled slots and, per key, a cursor over its child instances before
//    which no unfilled slot of that key remains (plus the few earlier children that regained one
//    through growth);
//  - per block, the keys still waiting for the walk's side effects and the children whose
//    subtree still holds such keys, so each key is touched once.
//  - per key, the count of its open slots and the node whose open slot of it comes first from
//    the root, so most searches (the fill scope at or near the root) need no walk down.
// Blocks of `data` hold their scalar fields first and their child instances after them; growth
// only appends instances. The index relies on that shape, which every parse keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/parser_state.h"
#include "store/text_arena.h"
#include "store/value.h"

namespace lorvane {

class DataIndex {
 public:
  struct Node;
  struct KeyFirst;
  struct OpenSlot {
    std::uint32_t key;      // folded id of the key's unmarked name
    std::uint32_t element;  // 0-based index of the key in the block
  };
  // What indexing finds in a block of scalar pairs: its unfilled slots and the keys awaiting
  // the walk's side effects. Every instance of a node starts as a copy of one prototype, so
  // growth finds this once per prototype instead of once per instance.
  struct InstanceSlots {
    std::vector<OpenSlot> open;
    std::vector<std::uint32_t> pending;
  };
  static InstanceSlots slots_of(const std::vector<Value>& scalar_pairs);

  DataIndex();
  ~DataIndex();
  DataIndex(DataIndex&&) noexcept;
  DataIndex& operator=(DataIndex&&) noexcept;

  // Rebuilds the index from `data` as it is now.
  void reset(const Value& data);
  // Frees the index (a large document's index is as large as a good part of the document).
  void clear();
  Node* root() { return root_.get(); }

  // The node a position path designates; nullptr when a position does not select a block.
  Node* resolve(const PositionPath& path);
  // One step of that: the child instance at a 1-based position of the node's block.
  Node* child_at(Node* node, int position);
  // Appends the pair (key, instance) to the node's block and indexes the new instance. With
  // `slots`, the instance holds scalar pairs only and `slots` is what slots_of finds in them.
  Node* append_instance(Node* parent, Value key, Value instance,
                        const InstanceSlots* slots = nullptr);

  // One fill pass over the subtree of `scope`: places `value` in the first unfilled slot of the
  // key (folded id of its unmarked name) and applies the walk's side effects to every pair the
  // walk passes. A placed string keeps its text in `arena` (when given). Returns whether the
  // value was placed.
  bool place(Node* scope, std::uint32_t key_folded_id, const Value& value,
             const std::string& file_guid, const std::shared_ptr<TextArena>& arena = nullptr);

  // The block of a node, for tests and for resolving the fill scope.
  static const BlockPtr& block_of(const Node* node);

 private:
  std::unique_ptr<Node> root_;
  std::vector<KeyFirst> keys_;  // by folded key id
  std::vector<Node*> path_;     // place's scratch: the nodes from the target up to the scope
};

}  // namespace lorvane
