/*
 * Appends template instances to the document as trigger tags open and keeps the fill scope, a path
 * of 1-based positions from the root of the data. The tag hook grows the node found for the
 * element and then shortens the path by one step. Growth first creates ancestors that have no
 * instance yet, then goes down level by level, computing each position from the node metrics.
 * Those counts and the document must change together, since the next position is derived from
 * them.
 */
#include "parser/growth.h"

#include <string>

#include "parser/injection.h"
#include "parser/parser_runtime.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// Whether two values are the same container (not merely equal ones), or both nothing of the kind.
bool same_container(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_map()) return a.map_ptr() == b.map_ptr();
  if (a.is_series_of_values()) return a.block_ptr() == b.block_ptr();
  return a.is_none();
}

Value section_entry(const Value& rules, const Value& section) {
  if (!rules.is_map() || section.is_none()) return Value();
  return rules.as_map().get(section);
}

void report_growth_problem(Session& session, const NodeMetric& node, const std::string& detail) {
  auto& rt = parser_runtime(session);
  const std::string name = node.name.spelling();
  // The set holds folded names, so a node that fails on each of its tags is reported once until
  // the per-file reset clears the set.
  if (!rt.growth_problem_nodes.insert(fold_case(name)).second) return;
  const std::string message = "Node " + name + " can not grow: " + detail;
  session.console.line("[ERROR]", message);
  if (rt.first_growth_problem.empty()) rt.first_growth_problem = message;
}

}  // namespace

Value find_tag_for_growing(const Session& session, std::string_view element_name) {
  const Value entry =
      section_entry(session.project_state.grow_rules, session.parser_state.section_name);
  if (!entry.is_block()) return Value();
  const auto& values = entry.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i + 1].is_block()) continue;
    for (const auto& trigger : values[i + 1].as_block().values()) {
      const std::string text = trigger.is_string() ? trigger.as_string() : form(trigger);
      if (equal_ignoring_case(text, element_name)) {
        return values[i].has_symbol() ? values[i].with_kind(Kind::Word)
                                      : Value::word(form(values[i]));
      }
    }
  }
  return Value();
}

// The path is shortened for every opening tag, grown or not. After a growth that ends in [6, 2]
// the scope becomes [6], the block that received the instance; an empty path stays at the root.
void opening_tag_hook_for_node(Session& session, const Value& grow_node) {
  if (!grow_node.is_none()) grow_data_by_node_name(session, grow_node);
  auto& scope = session.parser_state.latest_block_in_data;
  if (scope && !scope->empty()) scope->pop_back();
}

int get_count_for_level(Session& session, int level) {
  return parser_runtime(session).metrics.count_for_level(level);
}

bool grow_data_by_node_name(Session& session, const Value& node_name) {
  auto& rt = parser_runtime(session);
  NodeMetric* node = rt.metrics.find(node_name);
  if (!node) return false;

  // The ancestor records are cached per node and looked up again only when the template is a
  // different container.
  if (!node->ancestors_known || !same_container(node->ancestors_template, session.data_pointer)) {
    const Value ancestors = find_path_to_node(session.data_pointer, node->name.spelling(), true);
    node->ancestors_template = session.data_pointer;
    node->ancestors_known = true;
    node->ancestor_records.clear();
    if (ancestors.is_block()) {
      for (const auto& a : ancestors.as_block().values())
        node->ancestor_records.push_back(rt.metrics.find(a));
    }
  }
  // By index: growing an ancestor finds that ancestor's own ancestors, never this node's.
  for (std::size_t i = 0; i < node->ancestor_records.size(); ++i) {
    NodeMetric* ancestor = node->ancestor_records[i];
    // Only ancestors with a zero count are grown; one that already has an instance is reused, and
    // a name without a metric record is skipped.
    if (ancestor && ancestor->count == 0) grow_data_by_node_name(session, ancestor->name);
  }
  // The metrics may not move while ancestors grow (records are never added), so `node` is
  // still valid here.
  PositionPath path;
  path.reserve(static_cast<std::size_t>(node->node_level) + 1);
  DataIndex::Node* insertion = rt.data_index.root();
  Block* block = &session.data.as_block();
  for (int level = 0; level < node->node_level; ++level) {
    const NodeMetric* first = nullptr;
    for (const auto& r : rt.metrics.records()) {
      if (r.node_level == level && r.count > 0) {
        first = &r;
        break;
      }
    }
    // A level where nothing has grown adds no step to the path.
    if (!first) continue;
    // Positions count keys and values alike. With 4 values before the node and a level count of 2,
    // the position is 4 + 2 * 2 = 8, the value of the fourth pair, read at index 7.
    const int position = first->tags_before + 2 * rt.metrics.count_for_level(level);
    const bool is_block = position >= 1 && static_cast<std::size_t>(position) <= block->size() &&
                          block->at(position - 1).is_block();
    if (!is_block) {
      report_growth_problem(session, *node,
                            "position " + std::to_string(position) + " at level " +
                                std::to_string(level) +
                                " does not designate a block; the trigger tags do not follow the "
                                "template's nesting. The instance was not created.");
      return false;
    }
    path.push_back(position);
    block = &block->at(position - 1).as_block();
    // Once a child is not found in the index this stays null, and the instance is appended to the
    // block directly.
    insertion = insertion ? rt.data_index.child_at(insertion, position) : nullptr;
  }
  // A new instance starts without grown children, so deeper counts restart at zero: positions are
  // then computed within this instance, and deeper ancestors are created anew when needed.
  for (auto& r : rt.metrics.records()) {
    if (r.node_level > node->node_level) r.count = 0;
  }
  // A negative number means not yet computed; the result is kept for the node's later instances.
  if (node->injected_pairs < 0)
    node->injected_pairs = static_cast<int>(pairs_injected_at_most(session, node->name));
  Value instance = new_instance(*node, static_cast<std::size_t>(node->injected_pairs));
  // The node's own symbol: the same set-word as its spelling gives, without interning it again.
  Value key = Value::symbol_value(Kind::SetWord, &node->name.symbol());
  if (insertion && !rt.use_reference_walk) {
    if (!node->instance_slots) node->instance_slots = DataIndex::slots_of(node->prototype);
    rt.data_index.append_instance(insertion, std::move(key), instance, &*node->instance_slots);
  } else {
    block->push_pair(std::move(key), instance);
  }
  ++node->count;
  // The appended value is the block's last, so the new size is its 1-based position: a block of 4
  // values grows to 6 and the path ends in 6.
  path.push_back(static_cast<int>(block->size()));
  session.parser_state.latest_block_in_data = std::move(path);
  return true;
}

// Follows the scope's positions down from the root. A position out of range, or a step through
// something that is no block, gives none, on which the reference walk places nothing.
Value path_to_latest_block_in_data(Session& session) {
  Value block = session.data;
  const auto& scope = session.parser_state.latest_block_in_data;
  if (!scope) return block;
  for (const int position : *scope) {
    if (!block.is_block() || position < 1 ||
        static_cast<std::size_t>(position) > block.as_block().size())
      return Value();
    block = block.as_block().at(position - 1);
  }
  return block.is_block() ? block : Value();
}

}  // namespace lorvane
