// The value dispatch: where each value of a scan goes, by mode. Template detection's first pass
// offers it to every subsection of every section whose rules know its chain; its second pass and
// the real parse look the chain up in the current section and fill, or check the ignore list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "parser/scanned_text.h"

namespace lorvane {

enum class DispatchMode {
  // fill-all-subsections-with-rules on the detection copy, value by value as documented. The
  // reference model only: detection's first pass runs FirstPassFill (src/detect), whose test
  // checks it against this mode; no scan of the program takes it.
  DetectionFirstPass,
  DetectionSecondPass,  // the current subsection of the detection copy
  RealParse,            // the fill scope of `data`
};

// The mode parser-state describes (check-morphology-mode? and its first-pass flag).
DispatchMode dispatch_mode(const ParserState& state);

// check-if-section-rule-have-tag-tree: the template key (a word) for the stack in the section,
// or none. Uses the rule table of the last scan (see prepare_rule_lookup).
Value check_if_section_rule_have_tag_tree(Session& session, const Value& section,
                                          const std::vector<std::string>& stack);

// Rebuilds the rule table from project-state/tags-matching-rules. run_parser does it for every
// scan; call it after changing the rules outside a scan.
void prepare_rule_lookup(Session& session);

// do-operation-on-tags-tree-with-value: the value event.
void do_operation_on_tags_tree_with_value(Session& session, Value value);

// fill-all-subsections-with-rules: whether any section's rules knew the chain.
bool fill_all_subsections_with_rules(Session& session, const std::vector<std::string>& stack,
                                     const Value& value);

// run-parser for a Session: one scan of the text with the configured rewriting, the opening-tag
// hook during the real parse, and the dispatch above for every value.
// With `release`, the pages of the text the scan has passed go back to the system (see
// ScannedTextPages): only for a text the caller reads no more after the scan.
void run_parser(Session& session, std::string_view text,
                const ScannedTextRelease* release = nullptr);

}  // namespace lorvane
