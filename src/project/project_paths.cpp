/*
 * Turns a project name into its folder path and decides which names may be used for one.
 * project_paths joins the name without checking it, so a new name has to pass project_name_problem
 * first.
 */
#include "project/project_paths.h"

namespace lorvane {

std::string_view rule_file_name(RuleFile file) {
  switch (file) {
    case RuleFile::TagsMatching:
      return "tags-matching-rules.lvb";
    case RuleFile::TagCasting:
      return "tags-casting-rules.lvb";
    case RuleFile::ComplexExtract:
      return "complex-extract-rules.lvb";
    case RuleFile::DbConstraints:
      return "db-constraints-rules.lvb";
    case RuleFile::Grow:
      return "grow-rules.lvb";
    case RuleFile::Injection:
      return "injection-rules.lvb";
  }
  return "";
}

ProjectPaths project_paths(const AppFolders& folders, std::string_view project_name) {
  return ProjectPaths{folders.projects_folder() / std::string(project_name)};
}

std::optional<std::string> project_name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  // Both separators are refused on every platform.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "the name holds a path separator";
  // Refused anywhere in the name, so "a..b" fails while "v1.2" passes.
  if (name.find("..") != std::string_view::npos) return "the name holds \"..\"";
  // This name would make the projects folder itself the project's folder.
  if (name == ".") return "the name is \".\"";
  // System calls that take C strings would end the name at the NUL.
  if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
  return std::nullopt;
}

std::string refused_project_name_message(std::string_view name, std::string_view problem) {
  return "[ERROR] Project name refused (" + std::string(problem) +
         "; a project name is one folder name inside \"projects\"): \"" + std::string(name) + "\"";
}

}  // namespace lorvane
