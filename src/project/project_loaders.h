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
MaybeError load_matching_rules(Session& session);
MaybeError load_tag_casting_rules(Session& session);
MaybeError load_complex_extract_rules(Session& session);
MaybeError load_db_constraints_rules(Session& session);
MaybeError load_grow_rules(Session& session);
MaybeError load_injection_rules_rules(Session& session);

// The loader of one rule file.
MaybeError load_rule_file(Session& session, RuleFile file);
// The project_state field a rule file fills.
Value& rule_map(ProjectState& state, RuleFile file);

}  // namespace lorvane
