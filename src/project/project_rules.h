// Section maintenance of the rule files: every section of the data templates has an entry in
// each of the six rule files. The generators add, fill or remove one section of one file; the
// batch operations run them over all files in a fixed order.
#pragma once

#include <string>

#include "base/error.h"
#include "core/session.h"
#include "project/project_paths.h"
#include "store/value.h"

namespace lorvane {

struct RuleSectionFlags {
  bool prevent_overwrite = false;  // leave a section that exists untouched (file not written)
  bool remove_section = false;     // remove the section instead of filling it
};

// Reads the rule file, adds/fills/removes the section, saves the file and prints "Rule added:
// FILE section-name: SECTION" (the grow rules print nothing). A file that is missing or cannot
// be read is not written: the read error is printed and returned. Without prevent_overwrite a
// success always writes the file; the caller then resets the parser's file checksum, so that
// the next parse of the same file runs again.
MaybeError rules_generator(Session& session, RuleFile file, const std::string& project_name,
                           const Value& section, const Value& content, RuleSectionFlags flags);

// The generator of one rule file: `grow_rules_generator(session, project, section, content)`.
struct RulesGenerator {
  RuleFile file;
  MaybeError operator()(Session& session, const std::string& project_name, const Value& section,
                        const Value& content, RuleSectionFlags flags = {}) const {
    return rules_generator(session, file, project_name, section, content, flags);
  }
};

inline constexpr RulesGenerator complex_extract_rules_generator{RuleFile::ComplexExtract};
inline constexpr RulesGenerator grow_rules_generator{RuleFile::Grow};
inline constexpr RulesGenerator db_constraints_rules_generator{RuleFile::DbConstraints};
inline constexpr RulesGenerator injection_rules_generator{RuleFile::Injection};
inline constexpr RulesGenerator tag_casting_rules_generator{RuleFile::TagCasting};

// The matching rules: a section holds a map, which filling only empties.
inline MaybeError base_rules_generator(Session& session, const std::string& project_name,
                                       const Value& section, RuleSectionFlags flags = {}) {
  return rules_generator(session, RuleFile::TagsMatching, project_name, section, Value(), flags);
}

// The operations below return true when they changed a rule file (or, at opening, meant to):
// the caller then resets the parser's file checksum.

// A section added from the main window: adds it (where missing) to every rule file, the
// injection rules with their three empty keys, then reloads every rule map but the matching
// rules. True when a rule file was written.
[[nodiscard]] bool add_section_to_all_rules(Session& session, const Value& new_section_name);
// At every opening: adds each section of "data-templates.lvb" that a rule file lacks, empty.
// Prints "[ERROR] data-templates have wrong structure" when the file does not read as a map.
// True when a section was added to a rule file read (also when writing it then failed).
[[nodiscard]] bool add_section_to_all_rules_that_exists_in_data_templates(Session& session);
// Removes the section from every rule file (the in-memory rule maps are not reloaded). True
// when a rule file was written.
[[nodiscard]] bool remove_section_from_all_rules(Session& session, const Value& section_name);

}  // namespace lorvane
