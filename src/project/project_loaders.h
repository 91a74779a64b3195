// The loaders that fill project_state from the open project's files. Each prints its message
// and leaves its field unchanged when the file is missing or cannot be read, so the other
// loaders still run. Each returns nothing when it replaced its field, otherwise the error
// (ErrorId::ProjectNotOpen without a message, FileNotFound, or the file's problem).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "project/project_paths.h"
#include "store/value.h"

namespace lorvane {

// A project file read and built into a map (Map from pairs), or the one-line reason why not.
using MapFileResult = Result<Value>;
MapFileResult read_map_file(const std::filesystem::path& file);

// A project file read as one block, as is; or, printed first, `missing` and the file's path
// when it is not there, or "[ERROR] " and the read error when it does not read.
Result<Value> read_project_block(Session& session, const std::filesystem::path& file,
                                 std::string_view missing);

// load-project-job: "job.txt", read as is (not evaluated) into project_state.job_content.
MaybeError load_project_job(Session& session);
// load-data-templates: "templates/data-templates.lvb" into data_templates and, from a separate
// read, data_templates_morphology; remembers the file's path.
MaybeError load_data_templates(Session& session);

// The loader of one rule file: reads it into its project_state field (rule_map).
MaybeError load_rule_file(Session& session, RuleFile file);

// The loaders by rule file, called as functions: `load_grow_rules(session)`.
struct RuleFileLoader {
  RuleFile file;
  MaybeError operator()(Session& session) const { return load_rule_file(session, file); }
};
inline constexpr RuleFileLoader load_matching_rules{RuleFile::TagsMatching};
inline constexpr RuleFileLoader load_tag_casting_rules{RuleFile::TagCasting};
inline constexpr RuleFileLoader load_complex_extract_rules{RuleFile::ComplexExtract};
inline constexpr RuleFileLoader load_db_constraints_rules{RuleFile::DbConstraints};
inline constexpr RuleFileLoader load_grow_rules{RuleFile::Grow};
inline constexpr RuleFileLoader load_injection_rules_rules{RuleFile::Injection};

// The project_state field a rule file fills.
Value& rule_map(ProjectState& state, RuleFile file);

}  // namespace lorvane
