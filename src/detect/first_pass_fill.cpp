/*
 * Feeds each value a scan reports to the template subsections it may still change. The constructor
 * indexes the detection copy and counts its unfilled slots; run prepares the rules and starts the
 * scan, which calls back into the event methods. These resolve a chain to targets, skip idle
 * subsections and hand the value to data_walk for the rest, after which the bookkeeping is
 * updated. The index points into the detection copy, so that copy must stay in place while the
 * object is used.
 */
#include "detect/first_pass_fill.h"

#include <optional>

#include "detect/template_pairs.h"
#include "parser/dispatch.h"
#include "parser/fill.h"
#include "parser/growth.h"
#include "parser/node_metrics.h"
#include "parser/parser_runtime.h"

namespace lorvane {

namespace {

// Slot counts and targets both use this id, so a marked key and its unmarked form meet in one
// counter.
std::uint32_t unmarked_id(const Value& key) {
  return intern(unmarked_name(key.spelling()))->folded_id;
}

// Unfilled slots per unmarked key name, at every depth of a template.
void count_unfilled(const Value& container, std::unordered_map<std::uint32_t, int>& counts) {
  for_each_member(container, [&](const Value& key, const Value& value) {
    if (is_node(value)) {
      count_unfilled(value, counts);
    } else if (key.has_symbol() && is_unfilled(value)) {
      ++counts[unmarked_id(key)];
    }
  });
}

int unfilled_of(const Value& container, std::uint32_t id) {
  std::unordered_map<std::uint32_t, int> counts;
  count_unfilled(container, counts);
  const auto it = counts.find(id);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

FirstPassFill::FirstPassFill(Session& session) : session_(session) {
  Value& copy = session.project_state.data_templates_morphology;
  if (!copy.is_map()) return;
  for (Map::Entry& section : copy.as_map().entries()) {
    Section s{section.key, {}};
    if (section.value.is_map()) {
      for (Map::Entry& subsection : section.value.as_map().entries()) {
        if (!is_node(subsection.value)) continue;
        Subsection sub;
        sub.template_value = &subsection.value;
        count_unfilled(subsection.value, sub.unfilled);
        s.subsections.push_back(std::move(sub));
      }
    }
    sections_.push_back(std::move(s));
  }
}

void FirstPassFill::run(std::string_view content) {
  // The event methods look rules up during the scan, so the lookup is prepared first.
  prepare_rule_lookup(session_);
  const ScanOptions options = scan_options(session_.config);
  ParserState& state = session_.parser_state;
  Scanner scanner(options, state.tags_stack, state.tag_with_attrs_name, *this, &chain_text_);
  scanner.run(content);
}

bool FirstPassFill::is_grow_trigger(std::string_view element_name) {
  return !find_tag_for_growing(session_, element_name).is_none();
}

bool FirstPassFill::in_tilda_list(const Value& key) const {
  for (const Value& w : session_.parser_state.list_of_tilda_words.as_block().values()) {
    if (w.has_symbol() && w.symbol().folded_id == key.symbol().folded_id) return true;
  }
  return false;
}

std::vector<FirstPassFill::Target> FirstPassFill::targets_of(const HashedText& folded) const {
  const ChainRules& rules = parser_runtime(session_).chain_rules;
  std::vector<Target> targets;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    // The lookup is made per section, so one chain can lead to different keys; a result without a
    // symbol means the section is no target.
    Value key = rules.lookup(sections_[s].name, folded);
    if (!key.has_symbol()) continue;
    const std::uint32_t unmarked = unmarked_id(key);
    targets.push_back({s, std::move(key), unmarked});
  }
  return targets;
}

bool FirstPassFill::offer_to_targets(const std::vector<Target>& targets, std::string_view text) {
  // Most values of a long document reach only subsections where they change nothing: the value
  // is made for the first pass that can.
  std::optional<Value> value;
  for (const Target& target : targets) {
    for (Subsection& subsection : sections_[target.section].subsections) {
      if (is_idle(subsection, target)) continue;
      if (!value) value = Value::string(std::string(text));
      offer(subsection, target, *value);
    }
  }
  return value.has_value();
}

bool FirstPassFill::is_idle(const Subsection& subsection, const Target& target) const {
  // A pass without a slot and without side effects left, and without a pending "~" value to
  // record, changes nothing.
  if (!subsection.walked_whole) return false;
  // An id absent from the map had no open slot at the start, and a count of 0 means none is left.
  const auto it = subsection.unfilled.find(target.unmarked_key);
  const bool has_slot = it != subsection.unfilled.end() && it->second > 0;
  return !has_slot && !in_tilda_list(target.key);
}

void FirstPassFill::value_event(std::string text) {
  // This event brings no chain slot to cache in, so the targets are looked up for each value.
  const std::string folded = fold_case(ChainRules::join_chain(session_.parser_state.tags_stack));
  offer_to_targets(targets_of(hashed(folded)), text);
}

void FirstPassFill::chain_value_event(std::string_view text, const ChainText& chain) {
  std::uint32_t& slot = chain.slot();
  if (slot == 0) {
    std::vector<Target> targets = targets_of(chain.folded_key());
    if (targets.empty()) {
      slot = 1;
    } else {
      chain_targets_.push_back({std::move(targets), 0});
      // Taken after the push: the first entry gives size 1 and slot 2, and slot - 2 leads back to
      // index 0.
      slot = static_cast<std::uint32_t>(chain_targets_.size() + 1);
    }
  }
  if (slot == 1) return;
  ChainTargets& entry = chain_targets_[slot - 2];
  // Found idle at count 7, a chain is skipped until some other chain's pass makes the count 8.
  if (entry.idle_at == passes_) return;
  if (!offer_to_targets(entry.targets, text)) entry.idle_at = passes_;
}

void FirstPassFill::offer(Subsection& subsection, const Target& target, const Value& value) {
  const auto it = subsection.unfilled.find(target.unmarked_key);
  const bool has_slot = it != subsection.unfilled.end() && it->second > 0;
  ++passes_;
  data_walk(session_, *subsection.template_value, target.key, value);
  if (has_slot) {
    // A pass may leave further slots of this name open, so the number is recounted from the
    // template instead of being lowered by one.
    it->second = unfilled_of(*subsection.template_value, target.unmarked_key);
  } else {
    // With no slot open for the key, this pass counts as the one that walked the whole template; a
    // pass that had a slot does not set the flag.
    subsection.walked_whole = true;
  }
}

}  // namespace lorvane
