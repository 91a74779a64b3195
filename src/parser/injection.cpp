#include "parser/injection.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/notation.h"

namespace lorvane {

namespace {

bool has_scalar_field(const Block& b) {
  for (std::size_t i = 1; i < b.size(); i += 2) {
    if (!b.at(i).is_block()) return true;
  }
  return false;
}

bool is_word_none(const Value& v) {
  return v.is_any_word() && equal_ignoring_case(v.spelling(), "none");
}

bool is_none_like(const Value& v) {
  return v.is_none() || is_word_none(v);
}

std::string key_text(const Value& v) {
  if (v.has_symbol()) return v.spelling();
  if (v.is_string()) return std::string(v.text());
  return form(v);
}

// The key's text equals the name, letter case ignored (no copy for words and strings).
bool same_key(const Value& a, std::string_view name) {
  if (a.has_symbol()) return equal_ignoring_case(a.spelling(), name);
  if (a.is_string()) return equal_ignoring_case(a.text(), name);
  return equal_ignoring_case(form(a), name);
}

// One name that keys are matched against, letter case ignored. Words compare by their folded
// id (the walks below test every key of the document), other keys by their text.
class KeyName {
 public:
  explicit KeyName(std::string name)
      : name_(std::move(name)),
        folded_id_(intern(name_)->folded_id),
        key_(Value::set_word(name_)) {}
  bool matches(const Value& key) const {
    if (key.has_symbol()) return key.symbol().folded_id == folded_id_;
    return same_key(key, name_);
  }
  const std::string& text() const { return name_; }
  // The folded id a word key matches by.
  std::uint32_t folded_id() const { return folded_id_; }
  // The name as a set-word key, made once (a walk inserts it into every instance).
  const Value& set_word() const { return key_; }

 private:
  std::string name_;
  std::uint32_t folded_id_;
  Value key_;
};

// Puts a pair at the head of a block. The block grows by exactly the pair: an insertion into a
// full vector would double its capacity, and every instance of a large document takes one.
void insert_pair_at_head(Block& b, Value key, Value value) {
  std::vector<Value> pair;
  pair.reserve(2);
  pair.push_back(std::move(key));
  pair.push_back(std::move(value));
  b.insert_pairs_first(pair);
}

// The walks below go depth-first through key/value blocks; a child block is changed in place
// through its key's value (a block never holds itself, so the parent's pairs stay put).

// The old value of a change rule matches the slot's value.
bool old_matches(const Value& old_value, const Value& v) {
  if (is_none_like(old_value) || is_none_like(v)) return is_none_like(old_value) && is_none_like(v);
  Value o = old_value;
  if (o.is_any_word() && equal_ignoring_case(o.spelling(), "true")) o = Value::logic(true);
  if (o.is_any_word() && equal_ignoring_case(o.spelling(), "false")) o = Value::logic(false);
  if (o.is_string() && v.is_string()) return equal_ignoring_case(o.text(), v.text());
  if (o.is_number() && v.is_number()) return o.as_float() == v.as_float();
  if (o.is_logic() && v.is_logic()) return o.as_logic() == v.as_logic();
  return false;
}

Value section_rules(const Session& session) {
  const Value& rules = session.project_state.injection_rules;
  if (!rules.is_map() || session.parser_state.section_name.is_none()) return Value();
  return rules.as_map().get(session.parser_state.section_name);
}

}  // namespace

namespace {

struct InjectWalk {
  Session& session;
  InjectMode mode;
  KeyName name;
  std::vector<KeyName> recipients;  // the recipient names (InNames)
  bool no_recipients = false;
  std::optional<Value> current;

  bool listed(const Value& k) const {
    for (const auto& r : recipients) {
      if (r.matches(k)) return true;
    }
    return false;
  }

  void walk(Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      const Value& k = block.at(i);
      const Value& v = block.at(i + 1);
      if (!v.is_block()) {
        if (name.matches(k)) {
          if (v.is_none()) {
            current.reset();
          } else {
            current = v;
          }
        }
        continue;
      }
      Block& b = v.as_block();
      if (current) {
        bool insert = false;
        if (mode == InjectMode::ToEachBelow) {
          insert = !b.empty() && has_scalar_field(b);
        } else if (no_recipients) {
          session.console.line("WARNING: Injections tags list is empty");
        } else {
          insert = listed(k) && !b.empty() && has_scalar_field(b);
        }
        if (insert) {
          // A text is shared with the source value (nothing changes a placed value's text in
          // place); the new-line mark belongs to this pair alone.
          Value value = current->is_string() ? *current : copy(*current);
          value.set_new_line(false);
          insert_pair_at_head(b, name.set_word(), std::move(value));
        }
      }
      walk(b);
    }
  }
};

struct EnumerateWalk {
  KeyName name;
  int counter = 1;
  const Value number_key = Value::set_word("item_number");

  void walk(Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      const Value& v = block.at(i + 1);
      if (!v.is_block()) continue;
      if (name.matches(block.at(i))) {
        insert_pair_at_head(v.as_block(), number_key, Value::integer(counter));
        ++counter;
      } else {
        counter = 1;
      }
      walk(v.as_block());
    }
  }
};

// One change-value-for-this-tag rule: a value of the key (under a block of the node, when the
// rule names one) that matches the old value becomes a copy of the new one.
struct ValueChange {
  Value old_value;
  Value new_value;
  std::optional<KeyName> node;
  KeyName key{""};

  // The rule, or nothing when its pair is not [old new].
  static std::optional<ValueChange> of(const Value& rule_key, const Value& old_and_new) {
    if (!old_and_new.is_block() || old_and_new.as_block().size() < 2) return std::nullopt;
    ValueChange change;
    change.old_value = old_and_new.as_block().values()[0];
    change.new_value = old_and_new.as_block().values()[1];
    const std::string rule = key_text(rule_key);
    std::string key = rule;
    if (const auto gt = rule.find('>'); gt != std::string::npos) {
      change.node.emplace(rule.substr(0, gt));
      key = rule.substr(gt + 1);
      if (const auto second = key.find('>'); second != std::string::npos) key.resize(second);
    }
    change.key = KeyName(std::move(key));
    return change;
  }

  // The scalar pair (k, v), met after entering the block keyed `current_node` last.
  void apply(const Value& k, Value& v, const Value* current_node) const {
    if (!key.matches(k)) return;
    if (node && !(current_node && node->matches(*current_node))) return;
    if (old_matches(old_value, v)) {
      const bool nl = v.new_line();
      v = copy(new_value);
      v.set_new_line(nl);
    }
  }
};

// The to-every-child injections and the enumerations in one walk, each instance block shifted
// once for all the pairs they put at its head. The pairs and their order are those of the walks
// run one after the other (injections in rule order, then enumerations, each at the head): an
// injection reads only pairs of its own name, and an enumeration only block keys, so neither
// sees the others' pairs as long as the injected names differ from each other and from the
// enumeration's key (`combinable`).
struct HeadPairsWalk {
  struct Injection {
    KeyName name;
    std::optional<Value> current;
  };
  struct Enumeration {
    KeyName name;
    int counter = 1;
  };
  std::vector<Injection> injections;
  std::vector<Enumeration> enumerations;
  const Value number_key = Value::set_word("item_number");
  std::vector<Value> head;
  std::vector<Value> ordered;  // `head` in the order it goes into the block
  // The change rules, applied in rule order to every scalar pair once the injections have read
  // it, as their walks after this one would (see changes_combinable).
  std::vector<ValueChange> changes;
  const Value* current_node = nullptr;  // the key of the block entered last
  // The folded ids of the injected names and of the changed keys: a scalar pair under another
  // word key is none of their business (most pairs of a document).
  std::vector<std::uint32_t> watched;

  void watch_keys() {
    watched.clear();
    for (const auto& s : injections) watched.push_back(s.name.folded_id());
    for (const auto& c : changes) watched.push_back(c.key.folded_id());
  }
  bool watches(const Value& key) const {
    if (!key.has_symbol()) return true;
    return std::find(watched.begin(), watched.end(), key.symbol().folded_id) != watched.end();
  }

  bool combinable() const {
    for (std::size_t i = 0; i < injections.size(); ++i) {
      if (injections[i].name.matches(number_key)) return false;
      for (std::size_t j = i + 1; j < injections.size(); ++j) {
        if (injections[i].name.matches(injections[j].name.set_word())) return false;
      }
    }
    return true;
  }

  // A change walk after this one visits the same pairs in the same order, with the same block
  // entered last, so its rules can act here; but a rule that makes a pair a block would have
  // the next rule's walk go into it.
  static bool changes_combinable(const std::vector<ValueChange>& changes) {
    return std::none_of(changes.begin(), changes.end(),
                        [](const ValueChange& c) { return c.new_value.is_block(); });
  }

  void walk(Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      const Value& k = block.at(i);
      Value& v = block.value_after(i);
      if (!v.is_block()) {
        if (!watches(k)) continue;
        for (auto& s : injections) {
          if (!s.name.matches(k)) continue;
          if (v.is_none()) {
            s.current.reset();
          } else {
            s.current = v;
          }
        }
        for (const ValueChange& c : changes) c.apply(k, v, current_node);
        continue;
      }
      current_node = &k;
      Block& b = v.as_block();
      head.clear();
      if (!b.empty() && has_scalar_field(b)) {
        for (const auto& s : injections) {
          if (!s.current) continue;
          Value value = s.current->is_string() ? *s.current : copy(*s.current);
          value.set_new_line(false);
          head.push_back(std::move(value));
          head.push_back(s.name.set_word());
        }
      }
      for (auto& e : enumerations) {
        if (e.name.matches(k)) {
          head.push_back(Value::integer(e.counter));
          head.push_back(number_key);
          ++e.counter;
        } else {
          e.counter = 1;
        }
      }
      if (!head.empty()) {
        // The pair put last goes first: `head` holds the pairs value first, in walk order, so
        // it goes in from its end.
        ordered.clear();
        for (std::size_t j = head.size(); j-- > 0;) ordered.push_back(std::move(head[j]));
        b.insert_pairs_first(ordered);
      }
      walk(b);
    }
  }
};

struct ChangeWalk {
  ValueChange change;
  // The key of the block entered last (it stays set after that block is left).
  const Value* current_node = nullptr;

  void walk(Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      Value& v = block.value_after(i);
      if (v.is_block()) {
        current_node = &block.at(i);
        walk(v.as_block());
        continue;
      }
      change.apply(block.at(i), v, current_node);
    }
  }
};

}  // namespace

void inject_tags(Session& session, const Value& key, InjectMode mode, const Value& recipients) {
  if (!session.data.is_block()) return;
  InjectWalk walk{session, mode, KeyName(key_text(key)), {}, false, std::nullopt};
  walk.no_recipients =
      mode == InjectMode::InNames && (!recipients.is_block() || recipients.as_block().empty());
  if (mode == InjectMode::InNames && recipients.is_block()) {
    for (const auto& r : recipients.as_block().values()) walk.recipients.emplace_back(key_text(r));
  }
  walk.walk(session.data.as_block());
}

void enumerate_data(Session& session, const Value& node_name) {
  if (!session.data.is_block()) return;
  EnumerateWalk walk{KeyName(key_text(node_name))};
  walk.walk(session.data.as_block());
}

void change_value_to_value(Session& session, const Value& rule_key, const Value& old_and_new) {
  if (!session.data.is_block()) return;
  std::optional<ValueChange> change = ValueChange::of(rule_key, old_and_new);
  if (!change) return;
  ChangeWalk{std::move(*change)}.walk(session.data.as_block());
}

std::size_t pairs_injected_at_most(const Session& session, const Value& node_name) {
  if (session.config.target_database.is(DatabaseKind::NoSQL)) return 0;
  const Value rules = section_rules(session);
  if (!rules.is_block() || rules.as_block().empty()) return 0;
  const KeyName node(key_text(node_name));
  std::size_t pairs = 0;
  const Value every = lookup(rules, "inject-tag-to-every-children");
  if (every.is_block()) pairs += every.as_block().size();
  const Value enumerate = lookup(rules, "enumerate-nodes");
  if (enumerate.is_block()) {
    for (const auto& n : enumerate.as_block().values()) {
      if (node.matches(n)) ++pairs;
    }
  }
  const Value recipients = lookup(rules, "injection-tag-and-recipients");
  if (recipients.is_block()) {
    const auto& values = recipients.as_block().values();
    for (std::size_t i = 1; i < values.size(); i += 2) {
      if (!values[i].is_block()) continue;
      for (const auto& r : values[i].as_block().values()) {
        if (node.matches(r)) {
          ++pairs;
          break;
        }
      }
    }
  }
  // Room, not a promise: a long rule list does not make every instance large.
  constexpr std::size_t kMostPairs = 8;
  return std::min(pairs, kMostPairs);
}

void create_injected_data_copy(Session& session) {
  const Value rules = section_rules(session);
  if (!rules.is_block() || rules.as_block().empty()) {
    session.console.line(
        "[WARNING] No rule in project-state/injection-rules.lvb for injection for section name:",
        form(session.parser_state.section_name));
    return;
  }
  const Value every = lookup(rules, "inject-tag-to-every-children");
  const Value enumerate = lookup(rules, "enumerate-nodes");
  HeadPairsWalk head_pairs;
  if (every.is_block()) {
    for (const auto& k : every.as_block().values())
      head_pairs.injections.push_back({KeyName(key_text(k)), std::nullopt});
  }
  if (enumerate.is_block()) {
    for (const auto& n : enumerate.as_block().values())
      head_pairs.enumerations.push_back({KeyName(key_text(n))});
  }
  std::vector<ValueChange> changes;
  const Value change = lookup(rules, "change-value-for-this-tag");
  if (change.is_block()) {
    const auto& values = change.as_block().values();
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      if (auto c = ValueChange::of(values[i], values[i + 1])) changes.push_back(std::move(*c));
    }
  }
  if (session.data.is_block() && head_pairs.combinable()) {
    if (HeadPairsWalk::changes_combinable(changes)) head_pairs.changes = std::exchange(changes, {});
    head_pairs.watch_keys();
    head_pairs.walk(session.data.as_block());
  } else {
    if (every.is_block()) {
      for (const auto& k : every.as_block().values())
        inject_tags(session, k, InjectMode::ToEachBelow);
    }
    if (enumerate.is_block()) {
      for (const auto& n : enumerate.as_block().values()) enumerate_data(session, n);
    }
  }
  if (session.data.is_block()) {
    for (ValueChange& c : changes) ChangeWalk{std::move(c)}.walk(session.data.as_block());
  }
  const Value recipients = lookup(rules, "injection-tag-and-recipients");
  if (recipients.is_block()) {
    const auto& values = recipients.as_block().values();
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      inject_tags(session, values[i], InjectMode::InNames, values[i + 1]);
    }
  }
}

}  // namespace lorvane
