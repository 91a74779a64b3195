// Value casting: the section's casting lists turn the value of listed template keys into an
// integer, a float or a logic value. A failed cast prints one line and yields none, which leaves
// the slot unfilled.
#pragma once

#include <optional>

#include "core/session.h"

namespace lorvane {

enum class CastAction { ToInteger, ToFloat, ToLogic, Unknown };

// The action a casting list names: `to-integer to-float`, `to-float` or `reduce to-word`.
CastAction cast_action_of(const Value& action_block);

// The cast of one value, or nothing when it fails.
std::optional<Value> cast_value(CastAction action, const Value& value);

// section-have-some-casting-rules?
bool section_have_some_casting_rules(const Session& session);

// find-tag-modificator-and-return-modified: the cast value, the value unchanged (no list names
// the key), or none after a failed cast ("[ERROR] During casting:" and the value).
Value find_tag_modificator_and_return_modified(Session& session, const Value& key,
                                               const Value& value);

}  // namespace lorvane
