// Where the files of a project live below the per-user data folder, and which project names are
// allowed (a name is one folder inside "projects", never a path).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"

namespace lorvane {

// The six rule files of a project, in the order of the folder layout.
enum class RuleFile { TagsMatching, TagCasting, ComplexExtract, DbConstraints, Grow, Injection };

// "tags-matching-rules.lvb", "tags-casting-rules.lvb", ...
std::string_view rule_file_name(RuleFile file);

struct ProjectPaths {
  std::filesystem::path folder;  // "projects"/NAME

  std::filesystem::path config() const { return folder / "config.txt"; }
  std::filesystem::path job() const { return folder / "job.txt"; }
  std::filesystem::path templates_folder() const { return folder / "templates"; }
  std::filesystem::path data_templates() const { return templates_folder() / "data-templates.lvb"; }
  std::filesystem::path rules_folder() const { return folder / "rules"; }
  std::filesystem::path rule_file(RuleFile file) const {
    return rules_folder() / std::string(rule_file_name(file));
  }
  std::filesystem::path ignores_folder() const { return folder / "ignores"; }
  std::filesystem::path ignore_file(std::string_view section) const {
    return ignores_folder() / (std::string(section) + ".txt");
  }
};

ProjectPaths project_paths(const AppFolders& folders, std::string_view project_name);

// Why a project name is refused (empty, a path separator, "..", a NUL), or nothing when the
// name is a plain folder name.
std::optional<std::string> project_name_problem(std::string_view name);
// The one-line message printed for a refused name.
std::string refused_project_name_message(std::string_view name, std::string_view problem);

}  // namespace lorvane
