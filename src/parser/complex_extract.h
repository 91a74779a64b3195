// Complex extraction: the acceptors attached to a template key derive further values from its
// value; each result fills the template key named like its acceptor.
#pragma once

#include <cstdint>
#include <vector>

#include "core/session.h"

namespace lorvane {

// is-complex-extract-rule-exists-for-tag?: the section has a non-empty acceptor entry for the key.
bool is_complex_extract_rule_exists_for_tag(const Session& session, const Value& key);

// The same answer for word keys by folded id, so that a filled value needs one load instead of
// a scan of the section's entries. Built on first use and dropped at the start of every parse
// (the rules do not change during one); it keeps the rules it was built from alive, so a map at
// the same address is always the same map.
class ExtractIndex {
 public:
  void clear() { valid_ = false; }
  // Whether the section extracts for the word key; `usable` is false when the index cannot
  // answer (no symbol for the section), and the caller asks the rules.
  bool extracts(const Session& session, const Value& word_key, bool& usable);

 private:
  bool valid_ = false;
  Value rules_;
  const Symbol* section_ = nullptr;
  // By folded id: the first entry naming the word has a non-empty acceptor block.
  std::vector<bool> extracts_;
  std::vector<bool> named_;
};

// complete-complex-extract-for-tag: acceptor name -> result, for the acceptors that yielded
// something, in file order.
Value complete_complex_extract_for_tag(const Session& session, const Value& key,
                                       const Value& value);

}  // namespace lorvane
