// The injection step, run once on the finished `data` for SQL targets: copy a key's value into
// the blocks after it, number repeated nodes, replace given values, copy a key's value into
// named recipient nodes. It changes `data` in place.
#pragma once

#include <cstddef>
#include <optional>

#include "core/session.h"

namespace lorvane {

// create-injected-data-copy
void create_injected_data_copy(Session& session);

// At most how many pairs the injection step will put at the head of one instance of the node
// (none for the NoSQL target, which skips the step). Growth makes that room when it creates
// an instance, so the step does not move every instance block of a large document.
std::size_t pairs_injected_at_most(const Session& session, const Value& node_name);

enum class InjectMode { ToEachBelow, InNames };

// inject-tags: /to-each-below (every block with a scalar field) or /in-names (the recipients).
void inject_tags(Session& session, const Value& key, InjectMode mode,
                 const Value& recipients = Value());

// enumerate-data: item_number 1, 2, ... at the head of consecutive instances of the node.
void enumerate_data(Session& session, const Value& node_name);

// change-value-to-value: rule key ("key" or "node>key") and the pair [old new].
void change_value_to_value(Session& session, const Value& rule_key, const Value& old_and_new);

}  // namespace lorvane
