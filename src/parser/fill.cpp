#include "parser/fill.h"
#include "parser/slot_marks.h"

#include <functional>
#include <optional>

#include "parser/casting.h"
#include "parser/complex_extract.h"
#include "parser/growth.h"
#include "parser/node_metrics.h"
#include "parser/parser_runtime.h"
#include "parser/string_cleanup.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// Complex-extraction results that feed further acceptors nest fill passes; deeper than this
// the results are placed without running their own acceptors again.
constexpr int kMaxExtractionDepth = 8;

bool is_container(const Value& v) {
  return v.is_block() || v.is_map();
}

bool keys_equal(const Value& a, const Value& b) {
  if (a.has_symbol() && b.has_symbol()) return a.symbol().folded_id == b.symbol().folded_id;
  return equal(a, b);
}

void process_events(Session& session) {
  if (session.ui) session.ui->process_events_once();
}

bool in_tilda_list(const Session& session, const Value& key) {
  for (const auto& w : session.parser_state.list_of_tilda_words.as_block().values()) {
    if (keys_equal(w, key)) return true;
  }
  return false;
}

[[gnu::noinline]] void forget_listed_tilda_key(Session& session, const Value& key) {
  auto& list = session.parser_state.list_of_tilda_words.as_block().values();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (keys_equal(*it, key)) {
      list.erase(it);
      break;
    }
  }
  session.parser_state.tilda_words_with_values.as_map().remove(key.with_kind(Kind::Word));
}

// Inline: most templates have no "~" keys, and every placed value asks.
inline void forget_tilda_key(Session& session, const Value& key) {
  if (session.parser_state.list_of_tilda_words.as_block().empty() &&
      session.parser_state.tilda_words_with_values.as_map().empty())
    return;
  forget_listed_tilda_key(session, key);
}

void set_slot(Value& slot, const Value& value) {
  const bool nl = slot.new_line();
  slot = value;
  slot.set_new_line(nl);
}

// Step 5 of the fill pass over one container. Returns after the placement in this container.
void walk(Session& session, Value& container, Value& key, const Value& value, bool& placed) {
  auto visit_pair = [&](Value& k, Value& v, bool in_block) -> bool {
    if (is_container(v)) {
      walk(session, v, key, value, placed);
      process_events(session);
      return false;
    }
    const bool was_unfilled = is_unfilled_slot(v);
    if (is_guid_marker(v)) set_slot(v, Value::string(session.parser_state.file_guid));
    if (k.has_symbol() && has_marker(k.spelling())) {
      const std::string_view bare = unmarked_name(k.spelling());
      if (in_block) {
        const bool nl = k.new_line();
        k = Value::set_word(bare);
        k.set_new_line(nl);
      } else if (key.has_symbol() && equal_ignoring_case(bare, key.spelling())) {
        key = k.with_kind(Kind::Word);
      }
    }
    if (!placed && was_unfilled && keys_equal(k, key)) {
      set_slot(v, value);
      placed = true;
      forget_tilda_key(session, key);
      return true;
    }
    return false;
  };
  if (container.is_map()) {
    for (auto& e : container.as_map().entries()) {
      if (visit_pair(e.key, e.value, false)) return;
    }
    return;
  }
  auto& values = container.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (visit_pair(values[i], values[i + 1], true)) return;
  }
}

enum class Target { Container, Scope, Root };

// What the caller of a fill pass already found out about its value (the scanned-text path), so
// that the pass does not look it up again.
struct Known {
  bool clean = false;       // the cleanup leaves the text as it is
  bool extract = false;     // an extraction rule exists for the key
  bool cast_known = false;  // whether `cast` answers for the key
  std::optional<CastAction> cast;
  // The value is still the scanned text: a clean text to be cast is read from the view, with
  // no string value made for it.
  bool from_text = false;
  std::string_view text;
};

void fill_pass(Session& session, Target target, Value* container, Value key, Value value,
               const Known* known = nullptr);

// Steps 1-4: cleanup, extraction and casting (real parse), the pending "~" value.
void prepare(Session& session, const Value& key, Value& value, const Known* known) {
  if (session.ui) {
    session.ui->show_activity(Activity::Placing);
    session.ui->process_events_once();
  }
  // A text kept in the arena keeps that form unless the cleanup changes it.
  if (value.is_string() && !(known && known->clean) &&
      (!value.has_shared_text() || !is_clean_text(value.text())))
    string_cleanup(value.as_string());
  const bool real_parse = session.parser_state.check_morphology_mode != true;
  if (real_parse) {
    auto& rt = parser_runtime(session);
    if (rt.extraction_depth < kMaxExtractionDepth &&
        (known ? known->extract : is_complex_extract_rule_exists_for_tag(session, key))) {
      Value results = complete_complex_extract_for_tag(session, key, value);
      if (const Value* own = results.as_map().find(key.with_kind(Kind::Word))) {
        value = *own;
        results.as_map().remove(key.with_kind(Kind::Word));
      }
      session.parser_state.complex_extract_queue = results;
    }
    if (known && known->cast_known) {
      if (known->cast)
        value = known->from_text ? cast_text_or_report(session, *known->cast, known->text)
                                 : cast_or_report(session, *known->cast, value);
    } else if (section_have_some_casting_rules(session)) {
      value = find_tag_modificator_and_return_modified(session, key, value);
    }
  }
  if (in_tilda_list(session, key)) {
    session.parser_state.tilda_words_with_values.as_map().put(key.with_kind(Kind::Word), value);
  }
}

// Step 6: the queued extraction results, each by its own fill pass in the same scope. The queue
// is taken whole first, so results of nested extractions never cut it short.
void drain_queue(Session& session, Target target, Value* container) {
  auto& queue = session.parser_state.complex_extract_queue;
  if (queue.as_map().empty()) return;
  const auto entries = queue.as_map().entries();
  queue = Value::empty_map();
  auto& rt = parser_runtime(session);
  ++rt.extraction_depth;
  for (const auto& e : entries) {
    fill_pass(session, target, container, e.key, e.value);
  }
  --rt.extraction_depth;
}

void place_in_data(Session& session, Target target, const Value& key, const Value& value) {
  auto& rt = parser_runtime(session);
  const auto& scope = session.parser_state.latest_block_in_data;
  // The text of a placed string goes to the document's arena: no heap block per value.
  if (!rt.text_arena) rt.text_arena = std::make_shared<TextArena>();
  if (rt.use_reference_walk) {
    Value block = target == Target::Root ? session.data : path_to_latest_block_in_data(session);
    if (!block.is_block()) return;
    Value k = key;
    bool placed = false;
    walk(session, block, k, kept_in_arena(rt.text_arena, value), placed);
    return;
  }
  // The index is freed once a parse is done; a fill after that indexes data as it stands.
  if (!rt.data_index.root()) {
    if (!session.data.is_block()) return;
    rt.data_index.reset(session.data);
  }
  DataIndex::Node* node = rt.data_index.root();
  if (target == Target::Scope && scope) node = rt.data_index.resolve(*scope);
  if (!node) return;
  if (!key.has_symbol()) return;
  if (rt.data_index.place(node, key.symbol().folded_id, value, session.parser_state.file_guid,
                          rt.text_arena)) {
    forget_tilda_key(session, key);
  }
}

void fill_pass(Session& session, Target target, Value* container, Value key, Value value,
               const Known* known) {
  prepare(session, key, value, known);
  if (target == Target::Container) {
    bool placed = false;
    walk(session, *container, key, value, placed);
  } else {
    place_in_data(session, target, key, value);
  }
  drain_queue(session, target, container);
  if (session.ui) session.ui->show_activity(Activity::Placed);
}

}  // namespace

void data_walk(Session& session, Value& target, const Value& key, Value value) {
  fill_pass(session, Target::Container, &target, key, std::move(value));
}

void data_walk_in_scope(Session& session, const Value& key, Value value) {
  fill_pass(session, Target::Scope, nullptr, key, std::move(value));
}

void data_walk_text_in_scope(Session& session, const Value& key, std::string_view text) {
  Known known;
  // A quoted attribute value is cleaned by taking its quotes off: the view does that.
  if (const auto cleaned = cleaned_in_place(text)) {
    known.clean = true;
    text = *cleaned;
  }
  // The indexes answer a word key whether or not the section has rules (no rules: no action);
  // only where they cannot answer are the rule maps asked.
  bool extract_known = false;
  if (key.is_any_word())
    known.extract = parser_runtime(session).extract_index.extracts(session, key, extract_known);
  if (!extract_known) known.extract = is_complex_extract_rule_exists_for_tag(session, key);
  if (key.is_any_word()) {
    auto& index = parser_runtime(session).casting_index;
    const CastAction* action = index.action_for(session, key, known.cast_known);
    if (action) known.cast = *action;
  }
  if (!known.cast_known) known.cast_known = !section_have_some_casting_rules(session);
  // A clean text that no extraction rule takes and whose cast is known needs no heap string:
  // with a cast it is cast from the view, without one it goes straight to the document's arena,
  // where its placement would put it anyway.
  const bool plain = known.clean && !known.extract && known.cast_known;
  if (plain && known.cast) {
    known.from_text = true;
    known.text = text;
    fill_pass(session, Target::Scope, nullptr, key, Value(), &known);
    return;
  }
  if (!plain) {
    fill_pass(session, Target::Scope, nullptr, key, Value::string(std::string(text)), &known);
    return;
  }
  auto& rt = parser_runtime(session);
  if (!rt.text_arena) rt.text_arena = std::make_shared<TextArena>();
  Value value = arena_string(rt.text_arena, text);
  // The output's mending need not look at it again.
  if (rt.scanned_text_is_outgoing) value.note_outgoing_text();
  fill_pass(session, Target::Scope, nullptr, key, std::move(value), &known);
}

void data_walk_in_root(Session& session, const Value& key, Value value) {
  fill_pass(session, Target::Root, nullptr, key, std::move(value));
}

void post_walk(Session& session) {
  auto& state = session.parser_state;
  const auto pending = state.tilda_words_with_values.as_map().entries();
  for (const auto& e : pending) data_walk_in_root(session, e.key, e.value);
  state.list_of_tilda_words = Value::empty_block();
  state.tilda_words_with_values = Value::empty_map();
}

Value collect_all_tilda_marked_keys_from_data(const Value& subsection_template) {
  std::vector<Value> keys;
  std::function<void(const Value&)> walk_keys = [&](const Value& container) {
    auto visit = [&](const Value& k, const Value& v) {
      std::string name = k.has_symbol() ? k.spelling() : (k.is_string() ? k.as_string() : "");
      if (const auto t = name.find('~'); t != std::string::npos) {
        name.erase(t, 1);
        if (is_valid_name(name)) keys.push_back(Value::word(name));
      }
      if (is_container(v)) walk_keys(v);
    };
    if (container.is_map()) {
      for (const auto& e : container.as_map().entries()) visit(e.key, e.value);
    } else if (container.is_block()) {
      const auto& values = container.as_block().values();
      for (std::size_t i = 0; i < values.size(); i += 2) {
        visit(values[i], i + 1 < values.size() ? values[i + 1] : Value());
      }
    }
  };
  walk_keys(subsection_template);
  return Value::block(std::move(keys));
}

}  // namespace lorvane
