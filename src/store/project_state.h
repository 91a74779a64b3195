// The open project in memory: one instance in the Session, refilled by the loaders whenever a
// project is opened.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "store/value.h"

namespace lorvane {

struct ProjectState {
  std::optional<std::string> project_name;    // none while no project is open
  Value job_content;                          // "job.txt" as read (a key/value block) or none
  Value data_templates = Value::empty_map();  // section -> subsection -> template
  Value data_templates_morphology = Value::empty_map();  // the copy template detection fills
  Value tags_matching_rules = Value::empty_map();
  Value tag_casting_rules = Value::empty_map();
  Value complex_extract_rules = Value::empty_map();
  Value db_constraints_rules = Value::empty_map();
  Value injection_rules = Value::empty_map();
  Value grow_rules = Value::empty_map();
  std::filesystem::path data_templates_path;  // remembered by the loader for later writes
  // The problem each project file last reported, with the file's size and modification time
  // then: a file read again unchanged (template detection reloads its rules for every document)
  // does not report the same problem again.
  std::map<std::string, std::string> reported_file_problems;
};

}  // namespace lorvane
