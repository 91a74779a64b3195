#include "parser/injection.h"

#include <functional>

#include "store/notation.h"

namespace lorvane {

namespace {

bool has_scalar_field(const Block& b) {
  for (std::size_t i = 1; i < b.size(); i += 2) {
    if (!b.values[i].is_block()) return true;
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
  if (v.is_string()) return v.as_string();
  return form(v);
}

bool same_key(const Value& a, std::string_view name) {
  return equal_ignoring_case(key_text(a), name);
}

// The old value of a change rule matches the slot's value.
bool old_matches(const Value& old_value, const Value& v) {
  if (is_none_like(old_value) || is_none_like(v)) return is_none_like(old_value) && is_none_like(v);
  Value o = old_value;
  if (o.is_any_word() && equal_ignoring_case(o.spelling(), "true")) o = Value::logic(true);
  if (o.is_any_word() && equal_ignoring_case(o.spelling(), "false")) o = Value::logic(false);
  if (o.is_string() && v.is_string()) return equal_ignoring_case(o.as_string(), v.as_string());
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

void inject_tags(Session& session, const Value& key, InjectMode mode, const Value& recipients) {
  if (!session.data.is_block()) return;
  const std::string name = key_text(key);
  std::optional<Value> current;
  const bool no_recipients =
      mode == InjectMode::InNames && (!recipients.is_block() || recipients.as_block().empty());
  std::function<void(Block&)> walk = [&](Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      const Value k = block.values[i];
      Value v = block.values[i + 1];
      if (!v.is_block()) {
        if (same_key(k, name)) {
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
          bool listed = false;
          for (const auto& r : recipients.as_block().values) {
            if (equal_ignoring_case(key_text(r), key_text(k))) listed = true;
          }
          insert = listed && !b.empty() && has_scalar_field(b);
        }
        if (insert) {
          Value value = copy(*current);
          value.set_new_line(false);
          b.values.insert(b.values.begin(), {Value::set_word(name), value});
        }
      }
      walk(b);
    }
  };
  walk(session.data.as_block());
}

void enumerate_data(Session& session, const Value& node_name) {
  if (!session.data.is_block()) return;
  const std::string name = key_text(node_name);
  int counter = 1;
  std::function<void(Block&)> walk = [&](Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      Value v = block.values[i + 1];
      if (!v.is_block()) continue;
      if (same_key(block.values[i], name)) {
        v.as_block().values.insert(v.as_block().values.begin(),
                                   {Value::set_word("item_number"), Value::integer(counter)});
        ++counter;
      } else {
        counter = 1;
      }
      walk(v.as_block());
    }
  };
  walk(session.data.as_block());
}

void change_value_to_value(Session& session, const Value& rule_key, const Value& old_and_new) {
  if (!session.data.is_block() || !old_and_new.is_block() || old_and_new.as_block().size() < 2)
    return;
  const Value old_value = old_and_new.as_block().values[0];
  const Value new_value = old_and_new.as_block().values[1];
  const std::string rule = key_text(rule_key);
  std::optional<std::string> node;
  std::string key = rule;
  if (const auto gt = rule.find('>'); gt != std::string::npos) {
    node = rule.substr(0, gt);
    key = rule.substr(gt + 1);
    if (const auto second = key.find('>'); second != std::string::npos) key.resize(second);
  }
  std::optional<std::string> current_node;
  std::function<void(Block&)> walk = [&](Block& block) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      Value& v = block.values[i + 1];
      if (v.is_block()) {
        current_node = key_text(block.values[i]);
        Value inner = v;
        walk(inner.as_block());
        continue;
      }
      if (!same_key(block.values[i], key)) continue;
      if (node && !(current_node && equal_ignoring_case(*current_node, *node))) continue;
      if (old_matches(old_value, v)) {
        const bool nl = v.new_line();
        v = copy(new_value);
        v.set_new_line(nl);
      }
    }
  };
  walk(session.data.as_block());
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
  if (every.is_block()) {
    for (const auto& k : every.as_block().values) inject_tags(session, k, InjectMode::ToEachBelow);
  }
  const Value enumerate = lookup(rules, "enumerate-nodes");
  if (enumerate.is_block()) {
    for (const auto& n : enumerate.as_block().values) enumerate_data(session, n);
  }
  const Value change = lookup(rules, "change-value-for-this-tag");
  if (change.is_block()) {
    const auto& values = change.as_block().values;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      change_value_to_value(session, values[i], values[i + 1]);
    }
  }
  const Value recipients = lookup(rules, "injection-tag-and-recipients");
  if (recipients.is_block()) {
    const auto& values = recipients.as_block().values;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      inject_tags(session, values[i], InjectMode::InNames, values[i + 1]);
    }
  }
}

}  // namespace lorvane
