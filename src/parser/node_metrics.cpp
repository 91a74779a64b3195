/*
 * Flattens a template's nested key/value containers into records, one per node name, and builds
 * instances of a node from its record. The metrics walk, the path search and the scalar extraction
 * share one pair iterator, so maps and key/value blocks are handled alike, and a value counts as a
 * field when it is neither block nor map. Lookups return pointers into the record vector, which
 * stay good only while it does not grow. The first instance caches a prototype in the record, and
 * later ones are built from that cache.
 */
#include "parser/node_metrics.h"

#include <functional>

namespace lorvane {

namespace {

// Calls visit(key, value) for each pair of a map or key/value block; a trailing key without a
// value pairs with none.
template <typename Visit>
void for_each_pair(const Value& container, Visit&& visit) {
  if (container.is_map()) {
    for (const auto& e : container.as_map().entries()) visit(e.key, e.value);
    return;
  }
  if (!container.is_series_of_values()) return;
  const auto& values = container.as_block().values();
  for (std::size_t i = 0; i < values.size(); i += 2) {
    static const Value nothing;
    visit(values[i], i + 1 < values.size() ? values[i + 1] : nothing);
  }
}

bool is_container(const Value& v) {
  return v.is_block() || v.is_map();
}

// The spelling of a word key or the text of a string key, as a view into the key.
std::string_view key_view(const Value& key) {
  if (key.has_symbol()) return key.spelling();
  if (key.is_string()) return key.text();
  return {};
}

}  // namespace

NodeMetrics NodeMetrics::of_template(const Value& subsection_template) {
  NodeMetrics metrics;
  std::function<void(const Value&, int)> walk = [&](const Value& container, int level) {
    // Fields are counted in a pass of their own because a node may stand before some of them: in
    // [a 1 n [...] b 2] the record of n still gets tags_before 4.
    int scalars = 0;
    for_each_pair(container, [&](const Value&, const Value& v) {
      if (!is_container(v)) ++scalars;
    });
    for_each_pair(container, [&](const Value& k, const Value& v) {
      if (!is_container(v)) return;
      const std::string name(unmarked_name(key_view(k)));
      // A nameless or repeated node gets no record here, but its block is still walked, so names
      // that first occur inside it are recorded at their real level.
      if (!name.empty() && !metrics.find(name)) {
        metrics.records_.push_back(NodeMetric{Value::word(name),
                                              level,
                                              0,
                                              2 * scalars,
                                              v,
                                              {},
                                              Value(),
                                              false,
                                              -1,
                                              {},
                                              {},
                                              false,
                                              std::nullopt,
                                              {},
                                              {}});
      }
      walk(v, level + 1);
    });
  };
  walk(subsection_template, 0);
  return metrics;
}

NodeMetric* NodeMetrics::find(std::string_view name) {
  const std::string_view bare = unmarked_name(name);
  for (auto& r : records_) {
    if (equal_ignoring_case(r.name.spelling(), bare)) return &r;
  }
  return nullptr;
}

NodeMetric* NodeMetrics::find(const Value& name) {
  if (name.has_symbol() && !has_marker(name.spelling())) {
    // A word without a marker: the records' names compare by their folded ids.
    const std::uint32_t id = name.symbol().folded_id;
    for (auto& r : records_) {
      if (r.name.symbol().folded_id == id) return &r;
    }
    return nullptr;
  }
  // The folded id of a marked word covers the marker too, so the text overload strips it before
  // comparing.
  if (name.has_symbol()) return find(name.spelling());
  if (name.is_string()) return find(name.as_string());
  return nullptr;
}

// Adds up different nodes of the same depth: counts 2 and 3 at level 1 give 5, and a level without
// records gives 0.
int NodeMetrics::count_for_level(int level) const {
  int sum = 0;
  for (const auto& r : records_) {
    if (r.node_level == level) sum += r.count;
  }
  return sum;
}

Value NodeMetrics::as_map() const {
  Value map = Value::empty_map();
  for (const auto& r : records_) {
    Value record = Value::empty_map();
    record.as_map().put("node-level", Value::integer(r.node_level));
    record.as_map().put("count", Value::integer(r.count));
    record.as_map().put("tags-before", Value::integer(r.tags_before));
    map.as_map().put(r.name, record);
  }
  return map;
}

Value find_path_to_node(const Value& template_container, std::string_view node_name,
                        bool parent_only) {
  const std::string_view wanted = unmarked_name(node_name);
  // A word key without a marker matches by its folded id, as letter case is ignored.
  const std::int64_t wanted_id = folded_id_of(wanted);
  const auto matches = [&](const Value& key, std::string_view name) {
    if (key.has_symbol() && !has_marker(key.spelling())) return key.symbol().folded_id == wanted_id;
    return equal_ignoring_case(name, wanted);
  };
  // The names are views into the template's keys, which stay put during the walk.
  std::vector<std::string_view> stack;
  // Keeps "not found" apart from an empty path: with parent_only, a node directly in the template
  // gives an empty block, an unknown name gives none.
  std::optional<std::vector<std::string_view>> found;
  const auto walk = [&](const auto& self, const Value& container) -> void {
    for_each_pair(container, [&](const Value& k, const Value& v) {
      // The pair iterator has no early exit, so after a match the remaining visits on every level
      // return here.
      if (found || !is_container(v)) return;
      const std::string_view name = unmarked_name(key_view(k));
      // Tested before descending, so an outer node wins over one of the same name inside it, and
      // the stack holds just the ancestors. For c inside b inside a the result is [a b c], or [a
      // b] with parent_only.
      if (matches(k, name)) {
        found = stack;
        if (!parent_only) found->push_back(name);
        return;
      }
      stack.push_back(name);
      self(self, v);
      stack.pop_back();
    });
  };
  walk(walk, template_container);
  if (!found) return Value();
  std::vector<Value> names;
  names.reserve(found->size());
  for (const std::string_view n : *found) names.push_back(Value::word(n));
  return Value::block(std::move(names));
}

namespace {

// The scalar pairs of `container` as all-but-block gives them, with room for `room_for_pairs`.
std::vector<Value> scalar_pairs(const Value& container, std::size_t room_for_pairs) {
  // Counting first lets the vector be allocated once: 4 fields and room for 3 more pairs reserve
  // 14 values.
  std::size_t fields = 0;
  for_each_pair(container, [&](const Value&, const Value& v) {
    if (!is_container(v)) ++fields;
  });
  std::vector<Value> pairs;
  pairs.reserve(2 * (fields + room_for_pairs));
  for_each_pair(container, [&](const Value& k, const Value& v) {
    if (is_container(v)) return;
    Value key = k.has_symbol() ? k.with_kind(Kind::SetWord) : Value::set_word(key_view(k));
    key.set_new_line(false);
    pairs.push_back(std::move(key));
    Value value = copy(v);
    value.set_new_line(false);
    pairs.push_back(std::move(value));
  });
  return pairs;
}

// Whether a copy of `v` must not share what `v` holds (copy() gives it a fresh container or text).
bool copied_on_its_own(const Value& v) {
  return v.is_series_of_values() || v.is_map() ||
         ((v.is_string() || v.is(Kind::File)) && !v.has_shared_text());
}

}  // namespace

Value all_but_block(const Value& container, std::size_t room_for_pairs) {
  return Value::block(scalar_pairs(container, room_for_pairs));
}

// Instances come in two layouts: a shared key shape with values of their own, or a flat block of
// keys and values. Once prototype_made is set, a changed template_block has no effect.
Value new_instance(NodeMetric& node, std::size_t room_for_pairs) {
  if (!node.prototype_made) {
    node.prototype = scalar_pairs(node.template_block, 0);
    node.owned.clear();
    for (std::size_t i = 1; i < node.prototype.size(); i += 2) {
      if (copied_on_its_own(node.prototype[i])) node.owned.push_back(i);
    }
    node.instance_slots.reset();
    node.shape = ShapePtr();
    node.prototype_values.clear();
    bool shareable = true;
    std::vector<Value> keys;
    for (std::size_t i = 0; i + 1 < node.prototype.size(); i += 2) {
      // One unshareable key rules out the shape for the whole node.
      shareable = shareable && BlockShape::shareable(node.prototype[i]);
      keys.push_back(node.prototype[i]);
      node.prototype_values.push_back(node.prototype[i + 1]);
    }
    // A prototype without scalars (a list of instances) has nothing to share.
    if (shareable && !keys.empty() && node.prototype.size() % 2 == 0) {
      node.shape = ShapePtr::make(std::move(keys));
    } else {
      node.prototype_values.clear();
    }
    node.prototype_made = true;
  }
  if (node.shape) {
    std::vector<Value> values;
    values.reserve(node.prototype_values.size() + room_for_pairs);
    values.assign(node.prototype_values.begin(), node.prototype_values.end());
    // The positions in `owned` count keys and values, while `values` has one entry per pair:
    // position 5, the third pair's value, is entry 2. Without this replacement, instances would
    // share one container or text.
    for (const std::size_t i : node.owned) values[i / 2] = copy(node.prototype[i]);
    return Value::block(BlockPtr::make(node.shape, std::move(values)));
  }
  std::vector<Value> pairs;
  // Keys are stored here as well, so an extra pair needs two places instead of one. The later
  // assign keeps the reserved capacity.
  pairs.reserve(node.prototype.size() + 2 * room_for_pairs);
  pairs.assign(node.prototype.begin(), node.prototype.end());
  for (const std::size_t i : node.owned) pairs[i] = copy(node.prototype[i]);
  return Value::block(std::move(pairs));
}

}  // namespace lorvane
