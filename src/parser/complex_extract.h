// Complex extraction: the acceptors attached to a template key derive further values from its
// value; each result fills the template key named like its acceptor.
#pragma once

#include "core/session.h"

namespace lorvane {

// is-complex-extract-rule-exists-for-tag?: the section has a non-empty acceptor entry for the key.
bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key);

// complete-complex-extract-for-tag: acceptor name -> result, for the acceptors that yielded
// something, in file order.
Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value);

}  // namespace lorvane
