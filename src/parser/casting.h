// Value casting: the section's casting lists turn the value of listed template keys into an
// integer, a float or a logic value. A failed cast prints one line and yields none, which leaves
// the slot unfilled.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "parser/section_rules_stamp.h"

namespace lorvane {

enum class CastAction { ToInteger, ToFloat, ToLogic, Unknown };

// The action a casting list names: `to-integer to-float`, `to-float` or `reduce to-word`.
CastAction cast_action_of(const Value& action_block);

// The cast of one value, or nothing when it fails.
std::optional<Value> cast_value(CastAction action, const Value& value);
// The cast of a string value's text without the value: the same as cast_value gives the string.
std::optional<Value> cast_text(CastAction action, std::string_view text);
// The cast of one value, or none after a failed cast ("[ERROR] During casting:" and the value).
Value cast_or_report(Session& session, CastAction action, const Value& value);
Value cast_text_or_report(Session& session, CastAction action, std::string_view text);

// The casting lists of the current section by word key, so that a filled value finds its cast
// with one load instead of a scan of every list; built and dropped as its stamp says.
class CastingIndex {
 public:
  void clear() { stamp_.clear(); }
  // The action of the first list that names the word key, nullptr when none does; `usable` is
  // false when the index cannot answer (no symbol for the section), and the caller scans.
  const CastAction* action_for(const Session& session, const Value& word_key, bool& usable);

 private:
  // Out of line: the lookup every value makes stays small.
  [[gnu::noinline]] void build(const Session& session);

  SectionRulesStamp stamp_;
  // Indexed by folded id (ids are dense and the lists name few keys): one load per value.
  std::vector<std::optional<CastAction>> by_folded_id_;
};

// section-have-some-casting-rules?
bool section_have_some_casting_rules(const Session& session);

// find-tag-modificator-and-return-modified: the cast value, the value unchanged (no list names
// the key), or none after a failed cast ("[ERROR] During casting:" and the value).
Value find_tag_modificator_and_return_modified(Session& session, const Value& key,
                                               const Value& value);

}  // namespace lorvane
