#include "parser/dispatch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "parser/fill.h"
#include "parser/grow_triggers.h"
#include "parser/growth.h"
#include "parser/hashed_text.h"
#include "parser/ignore_list.h"
#include "parser/parser_runtime.h"
#include "parser/scanner.h"
#include "store/utf8_check.h"

namespace lorvane {

namespace {

// A value of the scan: its text as a view into the document, made a string Value only where it
// is kept (most values of a scan are never matched), or a value given whole.
class ScannedValue {
 public:
  explicit ScannedValue(std::string_view text) : text_(text) {}
  explicit ScannedValue(Value& value) : value_(&value) {}
  // The value itself; once per dispatch.
  Value take() const { return value_ ? std::move(*value_) : Value::string(std::string(text_)); }
  // The value given whole, or null for a text.
  const Value* whole() const { return value_; }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  Value* value_ = nullptr;
};

// The value event with the scanner's chain text when it is at hand (else from the stack).
void dispatch_value(Session& session, ParserRuntime& runtime, const ScannedValue& value,
                    const ChainText* chain);

class SessionEvents : public TagEventSink {
 public:
  explicit SessionEvents(Session& session)
      : session_(session),
        runtime_(parser_runtime(session)),
        real_parse_(dispatch_mode(session.parser_state) == DispatchMode::RealParse) {}

  bool is_grow_trigger(std::string_view name) override { return !grow_node(name).is_none(); }
  void opening_tag_hook(std::string_view name) override {
    if (real_parse_) opening_tag_hook_for_node(session_, grow_node(name));
  }
  void value_event(std::string value) override {
    do_operation_on_tags_tree_with_value(session_, Value::string(std::move(value)));
  }
  void chain_value_event(std::string_view value, const ChainText& chain) override {
    dispatch_value(session_, runtime_, ScannedValue(value), &chain);
  }

 private:
  // find-tag-for-growing through the current section's trigger table, with the answers for
  // recent element names at hand (a document opens the same few names over and over).
  // The answer stays valid until the next call (no copy per opening tag).
  const Value& grow_node(std::string_view name) {
    const Value& section = session_.parser_state.section_name;
    if (!triggers_ || !triggers_->built_for(section)) {
      if (!section.has_symbol()) return found_ = find_tag_for_growing(session_, name);
      build_triggers(section);
    }
    // Without rules there is no table to search and nothing to remember.
    return may_grow_ ? remembered_grow_node(name) : (found_ = triggers_->find(name));
  }

  void build_triggers(const Value& section) {
    triggers_.emplace(session_.project_state.grow_rules, section);
    for (GrowSlot& slot : grow_slots_) slot.used = false;
    may_grow_ = section_has_grow_rules(section);
  }

  const Value& remembered_grow_node(std::string_view name) {
    GrowSlot& slot = grow_slots_[grow_slot_of(name)];
    if (!slot.used || !same_bytes(slot.name, name)) {
      slot.name.assign(name);
      slot.node = triggers_->find(name);
      slot.used = true;
    }
    return slot.node;
  }

  // The slot of a name: its length and its first and last eight bytes, mixed. A name is short,
  // and the slot compares the whole name anyway, so a rare clash only costs a lookup.
  static std::size_t grow_slot_of(std::string_view name) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const std::size_t n = name.size();
    if (n >= 8) {
      std::memcpy(&first, name.data(), 8);
      std::memcpy(&last, name.data() + n - 8, 8);
    } else if (n >= 4) {
      // Two four-byte reads that overlap instead of a copy of a length known only here.
      std::uint32_t head = 0;
      std::uint32_t tail = 0;
      std::memcpy(&head, name.data(), 4);
      std::memcpy(&tail, name.data() + n - 4, 4);
      first = head | (std::uint64_t{tail} << 32);
    } else if (n > 0) {
      const auto byte = [&](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(name[i])};
      };
      first = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
    }
    const std::uint64_t mixed = (first * 0x9E3779B97F4A7C15ULL) ^ (last * 0xC2B2AE3D27D4EB4FULL) ^
                                (n * 0x165667B19E3779F9ULL);
    return static_cast<std::size_t>(mixed >> (64 - kGrowSlotBits));
  }

  bool section_has_grow_rules(const Value& section) const {
    const Value& rules = session_.project_state.grow_rules;
    if (!rules.is_map()) return false;
    const Value entry = rules.as_map().get(section);
    return entry.is_block() && !entry.as_block().values().empty();
  }

  struct GrowSlot {
    std::string name;
    Value node;
    bool used = false;
  };

  Session& session_;
  ParserRuntime& runtime_;
  bool real_parse_;
  std::optional<GrowTriggers> triggers_;
  bool may_grow_ = false;
  static constexpr int kGrowSlotBits = 6;
  std::array<GrowSlot, std::size_t{1} << kGrowSlotBits> grow_slots_;
  Value found_;  // grow_node's answer when no slot holds it
};

Value subsections_of(const Value& templates, const Value& section) {
  if (!templates.is_map()) return Value();
  return templates.as_map().get(section);
}

}  // namespace

DispatchMode dispatch_mode(const ParserState& state) {
  if (state.check_morphology_mode != true) return DispatchMode::RealParse;
  return state.check_morphology_mode_first_pass ? DispatchMode::DetectionFirstPass
                                                : DispatchMode::DetectionSecondPass;
}

void prepare_rule_lookup(Session& session) {
  ParserRuntime& runtime = parser_runtime(session);
  const Value& rules = session.project_state.tags_matching_rules;
  if (runtime.rules_fixed_for_run && runtime.chain_rules.built_from(rules)) return;
  runtime.chain_rules.build(rules);
}

Value check_if_section_rule_have_tag_tree(Session& session, const Value& section,
                                          const std::vector<std::string>& stack) {
  return parser_runtime(session).chain_rules.lookup(section, stack);
}

namespace {

// The folded chain of the stack: from the scanner's chain text when it is at hand.
HashedText folded_chain(const std::vector<std::string>& stack, const ChainText* chain,
                        std::string& scratch) {
  if (chain) return chain->folded_key();
  scratch = fold_case(ChainRules::join_chain(stack));
  return hashed(scratch);
}

bool fill_all_sections(Session& session, const HashedText& folded, const Value& value) {
  const Value& copy = session.project_state.data_templates_morphology;
  if (!copy.is_map()) return false;
  const auto& rules = parser_runtime(session).chain_rules;
  bool any = false;
  for (auto& section : copy.as_map().entries()) {
    const Value key = rules.lookup(section.key, folded);
    if (key.is_none()) continue;
    any = true;
    if (!section.value.is_map()) continue;
    for (auto& subsection : section.value.as_map().entries()) {
      if (subsection.value.is_map() || subsection.value.is_block()) {
        data_walk(session, subsection.value, key, value);
      }
    }
  }
  return any;
}

// The rule key of the chain in the section, remembered with the scanner's chain when it is at
// hand (a chain met again asks the table no more while the rules and the section stay).
Value rule_key(const ChainRules& rules, const Value& section, const ChainText* chain,
               const HashedText& folded) {
  if (!chain || !section.has_symbol()) return rules.lookup(section, folded);
  ChainMemo& memo = chain->memo();
  if (memo.rules_serial == rules.serial() && memo.section == &section.symbol()) return memo.key;
  Value key = rules.lookup(section, folded);
  memo.rules_serial = rules.serial();
  memo.section = &section.symbol();
  memo.key = key;
  return key;
}

void ignore_check(Session& session, ParserRuntime& runtime, const ChainText* chain,
                  const ScannedValue& value) {
  const auto& stack = session.parser_state.tags_stack;
  if (chain) {
    // A chain met again, listed or skipped when unknown: nothing to look at or record.
    const std::optional<bool> listed = runtime.ignore_cache.quick_listed(chain->ignore_memo());
    if (listed && (*listed || session.parser_state.skip_unknown_tags)) return;
    // With the scanner's chain the value is always its text (a value given whole comes from
    // do_operation_on_tags_tree_with_value, without a chain). The chain's memo holds its last
    // lookup.
    tree_is_in_ignore_list(session, runtime, stack, chain->ignore_key(), value.text(),
                           &chain->ignore_memo());
    return;
  }
  const std::string key = ignore_key(stack);
  if (const Value* whole = value.whole()) {
    tree_is_in_ignore_list(session, stack, key, *whole);
  } else {
    tree_is_in_ignore_list(session, runtime, stack, hashed(key), value.text());
  }
}

// Whether the value has nothing left to do by what the chain's memos say: a chain met again
// that no rule of the section knows, and that the ignore file lists or that is skipped as
// unknown. Only pure checks, so the full dispatch gives the same answer when this one has none.
bool settled_by_memos(const Session& session, ParserRuntime& runtime, const ChainText& chain) {
  const auto& state = session.parser_state;
  if (!state.section_name.has_symbol()) return false;
  if (dispatch_mode(state) == DispatchMode::DetectionFirstPass) return false;
  const ChainMemo& memo = chain.memo();
  const ChainRules& rules = runtime.chain_rules;
  if (memo.rules_serial != rules.serial() || memo.section != &state.section_name.symbol() ||
      !memo.key.is_none())
    return false;
  const std::optional<bool> listed = runtime.ignore_cache.quick_listed(chain.ignore_memo());
  return listed && (*listed || state.skip_unknown_tags);
}

void dispatch_value(Session& session, ParserRuntime& runtime, const ScannedValue& value,
                    const ChainText* chain) {
  if (chain && settled_by_memos(session, runtime, *chain)) return;
  auto& state = session.parser_state;
  const std::vector<std::string>& stack = state.tags_stack;
  std::string scratch;
  const HashedText folded = folded_chain(stack, chain, scratch);
  const auto& rules = runtime.chain_rules;
  switch (dispatch_mode(state)) {
    case DispatchMode::DetectionFirstPass:
      // The reference model of detection's first pass (see DispatchMode).
      fill_all_sections(session, folded, value.take());
      return;
    case DispatchMode::DetectionSecondPass: {
      const Value key = rule_key(rules, state.section_name, chain, folded);
      if (key.is_none()) {
        ignore_check(session, runtime, chain, value);
        return;
      }
      Value subsections =
          subsections_of(session.project_state.data_templates_morphology, state.section_name);
      if (!subsections.is_map()) return;
      if (Value* target = subsections.as_map().find(state.sub_section_name)) {
        data_walk(session, *target, key, value.take());
      }
      return;
    }
    case DispatchMode::RealParse: {
      const Value key = rule_key(rules, state.section_name, chain, folded);
      if (key.is_none()) {
        ignore_check(session, runtime, chain, value);
        return;
      }
      if (value.whole()) {
        data_walk_in_scope(session, key, value.take());
      } else {
        data_walk_text_in_scope(session, key, value.text());
      }
      return;
    }
  }
}

}  // namespace

bool fill_all_subsections_with_rules(Session& session, const std::vector<std::string>& stack,
                                     const Value& value) {
  const std::string folded = fold_case(ChainRules::join_chain(stack));
  return fill_all_sections(session, hashed(folded), value);
}

void do_operation_on_tags_tree_with_value(Session& session, Value value) {
  dispatch_value(session, parser_runtime(session), ScannedValue(value), nullptr);
}

void run_parser(Session& session, std::string_view text, const ScannedTextRelease* release) {
  prepare_rule_lookup(session);
  // The ignore file may have changed since the last parse: look at it again.
  parser_runtime(session).ignore_cache.check_again();
  parser_runtime(session).casting_index.clear();
  parser_runtime(session).extract_index.clear();
  parser_runtime(session).unknown_chains.check_again();
  const ScanOptions options = scan_options(session.config);
  SessionEvents events(session);
  Scanner scanner(options, session.parser_state.tags_stack,
                  session.parser_state.tag_with_attrs_name, events,
                  &parser_runtime(session).chain_text);
  // Without a window no event handler runs during the scan to change where the ignore file is.
  struct SteadyScan {
    IgnoreFileCache& cache;
    bool on;
    ~SteadyScan() {
      if (on) cache.end_steady_scan();
    }
  } steady{parser_runtime(session).ignore_cache, session.ui == nullptr};
  if (steady.on) steady.cache.begin_steady_scan();
  std::optional<ScannedTextPages> pages;
  if (release) scanner.release_scanned(&pages.emplace(text, *release));
  struct OutgoingScan {
    bool& flag;
    ~OutgoingScan() { flag = false; }
  } outgoing{parser_runtime(session).scanned_text_is_outgoing};
  outgoing.flag = is_outgoing_text(text, session.document_threads);
  scanner.run(text);
}

}  // namespace lorvane
