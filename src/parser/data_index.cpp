#include "parser/data_index.h"
#include "parser/slot_marks.h"

#include <algorithm>

#include "parser/node_metrics.h"
#include "store/text_arena.h"

namespace lorvane {

namespace {

std::uint32_t unmarked_key_id(const Value& key) {
  if (!key.has_symbol()) return UINT32_MAX;
  const std::string& s = key.spelling();
  if (!has_marker(s)) return key.symbol().folded_id;
  return intern(unmarked_name(s))->folded_id;
}

bool key_has_marker(const Value& key) {
  return key.has_symbol() && has_marker(key.spelling());
}

}  // namespace

struct DataIndex::Node {
  using OpenSlot = DataIndex::OpenSlot;
  struct KeyCursor {
    std::uint32_t key;
    std::uint32_t next = 0;              // children from here on may hold an open slot
    std::vector<std::uint32_t> earlier;  // children before `next` that regained one, ascending
  };

  BlockPtr block;
  Node* parent = nullptr;
  std::uint32_t ordinal = 0;  // position among the parent's children
  std::uint32_t element = 0;  // 0-based index of the block value in the parent's block
  std::vector<OpenSlot> open;
  std::vector<std::uint32_t> pending;  // keys (element index) awaiting the walk's side effects
  std::set<std::uint32_t> dirty;       // children (ordinal) whose subtree may hold pending keys
  // Child nodes by ordinal; null for a closed instance (see drop_if_closed), made again from
  // its block when growth or the fill scope needs it.
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::uint32_t> child_elements;  // by ordinal, the element index of each child
  std::vector<KeyCursor> cursors;

  KeyCursor& cursor(std::uint32_t key) {
    for (auto& c : cursors) {
      if (c.key == key) return c;
    }
    cursors.push_back(KeyCursor{key, 0, {}});
    return cursors.back();
  }
  KeyCursor* find_cursor(std::uint32_t key) {
    for (auto& c : cursors) {
      if (c.key == key) return &c;
    }
    return nullptr;
  }
};

// Per key (folded id): how many open slots of it the index holds, and the node whose own open
// slot of it comes first in the walk's order from the root (null when not known). The node
// always holds an open slot of the key; the search from the root runs only to learn it again.
struct DataIndex::KeyFirst {
  Node* first = nullptr;
  std::uint32_t open = 0;
};

namespace {

using Node = DataIndex::Node;
using KeyTable = std::vector<DataIndex::KeyFirst>;

// Whether node `a`'s own slots come before node `b`'s in the walk's order: a block's own slots
// before its child instances, children in order.
bool walks_before(const Node* a, const Node* b) {
  int da = 0;
  int db = 0;
  for (const Node* n = a; n->parent; n = n->parent) ++da;
  for (const Node* n = b; n->parent; n = n->parent) ++db;
  while (db > da) {
    b = b->parent;
    --db;
    if (b == a) return true;  // an ancestor's own slots come first
  }
  while (da > db) {
    a = a->parent;
    --da;
    if (a == b) return false;
  }
  while (a->parent != b->parent) {
    a = a->parent;
    b = b->parent;
  }
  return a->ordinal < b->ordinal;
}

// The table grows out of line: every placement asks, and only a new key needs room.
[[gnu::noinline]] void make_room_for_key(KeyTable& table, std::uint32_t key) {
  table.resize(key + 1);
}

inline DataIndex::KeyFirst* key_first(KeyTable& table, std::uint32_t key) {
  if (key == UINT32_MAX) return nullptr;
  if (key >= table.size()) [[unlikely]]
    make_room_for_key(table, key);
  return &table[key];
}

// A new open slot of `key` in `node`.
void note_open(KeyTable& table, Node& node, std::uint32_t key) {
  DataIndex::KeyFirst* k = key_first(table, key);
  if (!k) return;
  if (k->open == 0) {
    k->first = &node;
  } else if (k->first && k->first != &node && walks_before(&node, k->first)) {
    k->first = &node;
  }
  ++k->open;
}

// Whether the pair (k, v) waits for the walk's side effects.
bool awaits_touch(const Value& k, const Value& v) {
  return key_has_marker(k) || is_guid_marker(v);
}

// Indexes the pairs of a node's block; child blocks become child nodes.
void index_block(Node& node, KeyTable& table) {
  const Block& block = *node.block;
  // A new instance's slots are mostly unfilled: one allocation for them, not one per doubling.
  node.open.reserve(block.size() / 2);
  for (std::uint32_t i = 0; i + 1 < block.size(); i += 2) {
    const Value& k = block.at(i);
    const Value& v = block.at(i + 1);
    if (v.is_block()) {
      auto child = std::make_unique<Node>();
      child->block = v.block_ptr();
      child->parent = &node;
      child->ordinal = static_cast<std::uint32_t>(node.children.size());
      child->element = i + 1;
      index_block(*child, table);
      if (!child->pending.empty() || !child->dirty.empty()) node.dirty.insert(child->ordinal);
      node.children.push_back(std::move(child));
      node.child_elements.push_back(i + 1);
      continue;
    }
    if (is_unfilled_slot(v)) {
      const std::uint32_t key = unmarked_key_id(k);
      node.open.push_back(Node::OpenSlot{key, i});
      note_open(table, node, key);
    }
    if (awaits_touch(k, v)) node.pending.push_back(i);
  }
}

// An instance without child instances whose slots are all filled and whose keys the walk has
// all passed is closed: no fill pass can change it, so its node goes (most instances of a large
// document close soon after they open, and their nodes were most of the index). Only growth
// into it or a fill scope inside it needs it again, and then it is indexed anew from its block,
// which holds all it knew.
void drop_if_closed(Node& node) {
  Node* parent = node.parent;
  if (!parent || !node.children.empty() || !node.open.empty() || !node.pending.empty() ||
      !node.dirty.empty())
    return;
  parent->dirty.erase(node.ordinal);
  parent->children[node.ordinal].reset();
}

// The child of `parent` with this ordinal, indexed anew from its block when it was dropped.
Node* child_node(Node& parent, std::uint32_t ordinal, KeyTable& table) {
  auto& slot = parent.children[ordinal];
  if (!slot) {
    auto child = std::make_unique<Node>();
    child->element = parent.child_elements[ordinal];
    child->block = parent.block->at(child->element).block_ptr();
    child->parent = &parent;
    child->ordinal = ordinal;
    index_block(*child, table);
    slot = std::move(child);
  }
  return slot.get();
}

void touch_key(Node& node, std::uint32_t element, const std::string& guid) {
  Block& block = *node.block;
  Value& v = block.value_after(element);
  if (is_guid_marker(v)) {
    const bool nl = v.new_line();
    v = Value::string(guid);
    v.set_new_line(nl);
  }
  if (key_has_marker(block.at(element))) {
    // A key of its own: the block keeps its keys itself from now on.
    Value& k = block.values()[element];
    const bool nl = k.new_line();
    k = Value::set_word(unmarked_name(k.spelling()));
    k.set_new_line(nl);
  }
}

void touch_all(Node& node, const std::string& guid, KeyTable& table) {
  for (const auto e : node.pending) touch_key(node, e, guid);
  node.pending.clear();
  for (const auto o : node.dirty) touch_all(*child_node(node, o, table), guid, table);
  node.dirty.clear();
}

struct Found {
  Node* node;
  std::size_t open_index;  // into node->open
};

std::optional<Found> find_open(Node& node, std::uint32_t key) {
  for (std::size_t i = 0; i < node.open.size(); ++i) {
    if (node.open[i].key == key) return Found{&node, i};
  }
  if (node.children.empty()) return std::nullopt;
  auto& c = node.cursor(key);
  // A dropped child is closed: it holds no open slot.
  while (!c.earlier.empty()) {
    if (Node* child = node.children[c.earlier.front()].get()) {
      if (auto f = find_open(*child, key)) return f;
    }
    c.earlier.erase(c.earlier.begin());
  }
  while (c.next < node.children.size()) {
    if (Node* child = node.children[c.next].get()) {
      if (auto f = find_open(*child, key)) return f;
    }
    ++c.next;
  }
  return std::nullopt;
}

// find_open, with the answer known in the common case: the first open slot of the key from the
// root is also the first in the scope whenever the scope holds it.
std::optional<Found> find_first_open(Node& root, Node& scope, KeyTable& table, std::uint32_t key) {
  DataIndex::KeyFirst* k = key_first(table, key);
  if (!k) return find_open(scope, key);
  if (k->open == 0) return std::nullopt;
  if (!k->first) {
    const auto f = find_open(root, key);
    if (!f) return find_open(scope, key);
    k->first = f->node;
  }
  for (const Node* n = k->first; n; n = n->parent) {
    if (n != &scope) continue;
    const auto& open = k->first->open;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (open[i].key == key) return Found{k->first, i};
    }
    break;
  }
  return find_open(scope, key);
}

// After growth gave `child` (a child of `parent`) new open slots, the cursors of the parent and
// every ancestor for those slots' keys must see that branch again.
void reopen_branch(Node* child) {
  for (Node* n = child; n->parent; n = n->parent) {
    Node* p = n->parent;
    if (p->cursors.empty()) continue;
    for (const auto& slot : child->open) {
      const std::uint32_t key = slot.key;
      Node::KeyCursor* c = p->find_cursor(key);
      if (!c || n->ordinal >= c->next) continue;
      auto it = std::lower_bound(c->earlier.begin(), c->earlier.end(), n->ordinal);
      if (it == c->earlier.end() || *it != n->ordinal) c->earlier.insert(it, n->ordinal);
    }
  }
}

void mark_dirty_upwards(Node* node) {
  for (Node* n = node; n->parent; n = n->parent) {
    if (!n->parent->dirty.insert(n->ordinal).second) {
      // Already marked: the ancestors above are marked as well.
      return;
    }
  }
}

}  // namespace

DataIndex::DataIndex() = default;
DataIndex::~DataIndex() = default;
DataIndex::DataIndex(DataIndex&&) noexcept = default;
DataIndex& DataIndex::operator=(DataIndex&&) noexcept = default;

const BlockPtr& DataIndex::block_of(const Node* node) {
  return node->block;
}

void DataIndex::reset(const Value& data) {
  root_ = std::make_unique<Node>();
  root_->block = data.block_ptr();
  keys_.clear();
  index_block(*root_, keys_);
}

void DataIndex::clear() {
  root_.reset();
  path_ = {};
  keys_ = {};
}

DataIndex::Node* DataIndex::resolve(const PositionPath& path) {
  Node* node = root_.get();
  for (const int position : path) {
    if (!node) return nullptr;
    node = child_at(node, position);
  }
  return node;
}

DataIndex::Node* DataIndex::child_at(Node* node, int position) {
  if (position < 1) return nullptr;
  const auto element = static_cast<std::uint32_t>(position - 1);
  const auto& elements = node->child_elements;
  // Growth and the fill scope mostly name the last child.
  if (!elements.empty() && elements.back() == element)
    return child_node(*node, static_cast<std::uint32_t>(elements.size() - 1), keys_);
  auto it = std::lower_bound(elements.begin(), elements.end(), element);
  if (it == elements.end() || *it != element) return nullptr;
  return child_node(*node, static_cast<std::uint32_t>(it - elements.begin()), keys_);
}

DataIndex::InstanceSlots DataIndex::slots_of(const std::vector<Value>& scalar_pairs) {
  InstanceSlots slots;
  for (std::uint32_t i = 0; i + 1 < scalar_pairs.size(); i += 2) {
    const Value& k = scalar_pairs[i];
    const Value& v = scalar_pairs[i + 1];
    if (is_unfilled_slot(v)) slots.open.push_back(OpenSlot{unmarked_key_id(k), i});
    if (awaits_touch(k, v)) slots.pending.push_back(i);
  }
  return slots;
}

DataIndex::Node* DataIndex::append_instance(Node* parent, Value key, Value instance,
                                            const InstanceSlots* slots) {
  Block& block = *parent->block;
  auto child = std::make_unique<Node>();
  child->block = instance.block_ptr();
  block.push_pair(std::move(key), std::move(instance));
  child->parent = parent;
  child->ordinal = static_cast<std::uint32_t>(parent->children.size());
  child->element = static_cast<std::uint32_t>(block.size() - 1);
  if (slots) {
    // The same as index_block on the instance's pairs, in the same order.
    child->open = slots->open;
    for (const auto& slot : child->open) note_open(keys_, *child, slot.key);
    child->pending = slots->pending;
  } else {
    index_block(*child, keys_);
  }
  Node* raw = child.get();
  parent->children.push_back(std::move(child));
  parent->child_elements.push_back(raw->element);
  if (!raw->open.empty()) reopen_branch(raw);
  if (!raw->pending.empty()) mark_dirty_upwards(raw);
  return raw;
}

bool DataIndex::place(Node* scope, std::uint32_t key, const Value& value, const std::string& guid,
                      const std::shared_ptr<TextArena>& arena) {
  const auto found = find_first_open(*root_, *scope, keys_, key);
  if (!found) {
    touch_all(*scope, guid, keys_);
    return false;
  }
  Node* target = found->node;
  const std::uint32_t element = target->open[found->open_index].element;

  // The walk passes everything in the scope except what follows the slot in its own block.
  std::vector<Node*>& path = path_;  // target up to scope
  path.clear();
  for (Node* n = target; n != scope; n = n->parent) path.push_back(n);
  Node* level = scope;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    Node* next = *it;
    for (const auto e : level->pending) touch_key(*level, e, guid);
    level->pending.clear();
    for (auto d = level->dirty.begin(); d != level->dirty.end();) {
      if (*d == next->ordinal) {
        ++d;
        continue;
      }
      touch_all(*child_node(*level, *d, keys_), guid, keys_);
      d = level->dirty.erase(d);
    }
    level = next;
  }
  auto& pending = target->pending;
  auto cut = std::upper_bound(pending.begin(), pending.end(), element);
  for (auto p = pending.begin(); p != cut; ++p) touch_key(*target, *p, guid);
  pending.erase(pending.begin(), cut);

  Value& slot = target->block->value_after(element);
  const bool nl = slot.new_line();
  if (arena && goes_to_arena(value)) {
    slot = kept_in_arena(arena, value);
  } else {
    slot = value;
  }
  slot.set_new_line(nl);
  if (!is_unfilled_slot(value)) {
    target->open.erase(target->open.begin() + found->open_index);
    if (KeyFirst* k = key_first(keys_, key)) {
      --k->open;
      if (k->first == target &&
          std::none_of(target->open.begin(), target->open.end(),
                       [key](const Node::OpenSlot& s) { return s.key == key; }))
        k->first = nullptr;
    }
    drop_if_closed(*target);
  }
  return true;
}

}  // namespace lorvane
