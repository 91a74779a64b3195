// Node metrics of the selected template: for every node (block-valued key) its nesting level,
// the instances created since its count was last reset, and twice the number of scalar fields
// of the block that holds it (the positions those fields take at the head of every instance).
// Records are kept in template pre-order; a name used twice resolves to its first occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/data_index.h"
#include "store/value.h"

namespace lorvane {

struct NodeMetric {
  Value name;            // the node name as a word, without a marker character
  int node_level = 0;    // enclosing nodes; 0 directly in the template
  int count = 0;         // instances since the last reset
  int tags_before = 0;   // 2 x the scalar fields of the enclosing block
  Value template_block;  // the node's block in the template
  // find-path-to-node's answer (ancestors only) for this node as the ancestors' records, in the
  // same order (null for a name without one; records never move while a document is parsed),
  // and the template it was found in (held, so the same container means the same template):
  // growth asks for it per instance.
  std::vector<NodeMetric*> ancestor_records;
  Value ancestors_template;
  bool ancestors_known = false;
  // Room for the pairs the injection step adds to each instance; -1 until growth asks.
  int injected_pairs = -1;
  // The instance prototype: the block's scalar pairs as growth puts them into every instance
  // (keys as set-words, no new-line marks), made once per document on the first instance.
  // `owned` lists the positions of values that each instance must copy on its own.
  std::vector<Value> prototype;
  std::vector<std::size_t> owned;
  bool prototype_made = false;
  // What the fill index finds in the prototype's pairs; made with the first instance indexed.
  std::optional<DataIndex::InstanceSlots> instance_slots;
  // The prototype's keys as a shape every instance shares, and its values (null and empty when
  // a key cannot be shared: then each instance holds its keys).
  ShapePtr shape;
  std::vector<Value> prototype_values;
};

class NodeMetrics {
 public:
  // get-nesting-levels-as-map-list
  static NodeMetrics of_template(const Value& subsection_template);

  NodeMetric* find(std::string_view name);
  NodeMetric* find(const Value& name);
  const std::vector<NodeMetric>& records() const { return records_; }
  std::vector<NodeMetric>& records() { return records_; }
  // get-count-for-level
  int count_for_level(int level) const;
  // The metrics as a map name -> #(node-level: count: tags-before:), for display and tests.
  Value as_map() const;

 private:
  std::vector<NodeMetric> records_;
};

// Whether a key name starts with a marker character ("!", "-", "+" or "~"). Inline: the fill
// asks it of every key it indexes.
inline bool has_marker(std::string_view spelling) {
  return !spelling.empty() &&
         (spelling[0] == '!' || spelling[0] == '-' || spelling[0] == '+' || spelling[0] == '~');
}
// The key name without one leading marker character.
inline std::string_view unmarked_name(std::string_view spelling) {
  return has_marker(spelling) ? spelling.substr(1) : spelling;
}

// find-path-to-node: the names of the node's ancestors (outermost first), followed by the node
// itself unless `parent_only`; none when the template has no node of that name.
Value find_path_to_node(const Value& template_container, std::string_view node_name,
                        bool parent_only = false);

// all-but-block: a new key/value block of the non-block pairs in order, keys as set-words, with
// room for `room_for_pairs` more pairs.
Value all_but_block(const Value& container, std::size_t room_for_pairs = 0);

// all-but-block of `node`'s template block through its prototype (made on the first call).
Value new_instance(NodeMetric& node, std::size_t room_for_pairs);

}  // namespace lorvane
