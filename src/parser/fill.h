// The fill pass (data-walk): one value into the first unfilled slot of its key within a target,
// depth-first. On its way the walk gives #guid slots the file's GUID and drops the marker
// character of the keys of blocks it passes. Values of "~" keys are also kept as pending, and
// post-walk places what is still pending at the end of the parse.
#pragma once

#include "core/session.h"

namespace lorvane {

// data-walk over any target container (a map or key/value block): the documented walk itself.
// Template detection fills its copy of the templates with it. `value` is cleaned in place (a
// text value shares its text with the caller).
void data_walk(Session& session, Value& target, const Value& key, Value value);

// data-walk into `data` during the real parse, with the current fill scope as the target.
// The placement is the documented walk's; its cost does not grow with `data`.
void data_walk_in_scope(Session& session, const Value& key, Value value);
// The same for a scanned text (a view that lasts only for the call).
void data_walk_text_in_scope(Session& session, const Value& key, std::string_view text);

// data-walk into `data` with its root as the target.
void data_walk_in_root(Session& session, const Value& key, Value value);

// post-walk: places the pending values of "~" keys from the root of `data`, then empties both
// deferred lists.
void post_walk(Session& session);

// collect-all-tilda-marked-keys-from-data: the keys of the template, at any depth, whose name
// holds "~", each with its first "~" removed (words, in depth-first order).
Value collect_all_tilda_marked_keys_from_data(const Value& subsection_template);

}  // namespace lorvane
