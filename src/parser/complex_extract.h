// Complex extraction: the acceptors attached to a template key derive further values from its
// value; each result fills the template key named like its acceptor.
#pragma once

#include <cstdint>
#include <vector>

#include "core/session.h"
#include "parser/section_rules_stamp.h"

namespace lorvane {

// is-complex-extract-rule-exists-for-tag?: the section has a non-empty acceptor entry for the key.
bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key);

// The same answer for word keys by folded id, so that a filled value needs one load instead of
// a scan of the section's entries; built and dropped as its stamp says.
class ExtractIndex {
 public:
  void clear() { stamp_.clear(); }
  // Whether the section extracts for the word key; `usable` is false when the index cannot
  // answer (no symbol for the section), and the caller asks the rules.
  bool extracts(const Session& session, const Value& word_key, bool& usable);

 private:
  // Out of line: the lookup every value makes stays small.
  [[gnu::noinline]] void build(const Value& section, const Value& rules);

  SectionRulesStamp stamp_;
  // By folded id: the first entry naming the word has a non-empty acceptor block.
  std::vector<bool> extracts_;
  std::vector<bool> named_;
};

// complete-complex-extract-for-tag: acceptor name -> result, for the acceptors that yielded
// something, in file order.
Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value);

}  // namespace lorvane
