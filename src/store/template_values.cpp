/*
 * Resets a template in two passes. The first gathers every key that has an issue as its value
 * somewhere in the tree; the second rebuilds the tree, copying what follows those keys or `tag`
 * and turning other scalars into none. The gathering has to finish first, because a key found with
 * an issue in one place is kept wherever it occurs, even earlier.
 */
#include "store/template_values.h"

#include <unordered_set>

namespace lorvane {

namespace {

bool is_key(const Value& v) {
  return v.is_set_word();
}

// Adds the issue-valued keys of one block (and of everything below it) to `names`.
void collect_issue_keys(const Value& v, std::vector<std::string>& names,
                        std::unordered_set<std::string>& seen) {
  auto note = [&](const Value& key) {
    // Case is folded for the comparison only; the list keeps the spelling met first.
    if (seen.insert(fold_case(key.spelling())).second) names.push_back(key.spelling());
  };
  if (v.is_block()) {
    const auto& values = v.as_block().values();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Value& item = values[i];
      if (is_key(item) && i + 1 < values.size() && values[i + 1].is(Kind::Issue)) note(item);
      collect_issue_keys(item, names, seen);
    }
  } else if (v.is_map()) {
    for (const auto& entry : v.as_map().entries()) {
      if (entry.key.has_symbol() && entry.value.is(Kind::Issue)) note(entry.key);
      collect_issue_keys(entry.value, names, seen);
    }
  }
}

struct Normaliser {
  std::unordered_set<std::string> kept_keys;  // folded spellings

  bool keeps(const Value& key) const {
    if (!key.has_symbol()) return false;
    return kept_keys.count(fold_case(key.spelling())) > 0;
  }

  // The normalised form of a value that follows `key` (none when it is not a key's value).
  Value value_after(const Value* key, const Value& v) const {
    // Tested before the walk, so a block under a kept key is copied whole and nothing inside it is
    // reset.
    if (key && keeps(*key)) return deep_copy(v);
    if (v.is_block() || v.is_map()) return walk(v);
    // The new none takes over the line mark, so the layout survives the reset.
    Value reset;
    reset.set_new_line(v.new_line());
    return reset;
  }

  Value walk(const Value& v) const {
    if (v.is_map()) {
      Value out = Value::empty_map();
      for (const auto& entry : v.as_map().entries())
        out.as_map().put(entry.key, value_after(&entry.key, entry.value));
      return out;
    }
    std::vector<Value> out;
    const auto& values = v.as_block().values();
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Value& item = values[i];
      // A set-word is copied as a key even right after another set-word, so it is not reset as
      // that one's value.
      if (is_key(item)) {
        out.push_back(item);
        continue;
      }
      // Values with no set-word directly before them get no key: scalars become none and nested
      // blocks are walked.
      const Value* key = (i > 0 && is_key(values[i - 1])) ? &values[i - 1] : nullptr;
      out.push_back(value_after(key, item));
    }
    Value result = Value::block(std::move(out));
    result.set_new_line(v.new_line());
    return result;
  }
};

}  // namespace

std::vector<std::string> get_list_of_words_with_hashes_for_subsection(const Value& block) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  collect_issue_keys(block, names, seen);
  return names;
}

// For example, [id: #guid name: "x"] becomes [id: #guid name: none].
Value set_all_values_to_none_for_data(const Value& block) {
  if (!block.is_block() && !block.is_map()) return deep_copy(block);
  Normaliser normaliser;
  for (const auto& name : get_list_of_words_with_hashes_for_subsection(block))
    normaliser.kept_keys.insert(fold_case(name));
  normaliser.kept_keys.insert(fold_case("tag"));
  return normaliser.walk(block);
}

}  // namespace lorvane
