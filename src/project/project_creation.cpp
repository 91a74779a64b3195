/*
 * Builds the folder tree of a new project on disk and reports how far it got as a CreateOutcome.
 * The name is checked before it becomes part of a path, then the parent folder is made, an
 * existing project is looked for, and only then is anything written inside the project's own
 * folder. The two helpers print their own failure, so the main function only turns a false into
 * Failed.
 */
#include "project/project_creation.h"

#include "project/project_paths.h"
#include "store/notation.h"
#include "store/project_templates.h"

namespace lorvane {

namespace {

bool make_folder(Session& session, const std::filesystem::path& folder) {
  std::error_code ec;
  // The return value is also false for a folder that already exists, so success is judged by the
  // error code alone.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    session.console.line("[ERROR] Can't create folder " + folder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool make_file(Session& session, const std::filesystem::path& file, std::string_view text,
               bool owner_only = false) {
  if (auto error = write_file_atomically(file, text, owner_only)) {
    session.console.line("[ERROR] " + error->message());
    return false;
  }
  return true;
}

}  // namespace

CreateOutcome create_new_project(Session& session, std::string_view project_name) {
  if (auto problem = project_name_problem(project_name)) {
    session.console.line(refused_project_name_message(project_name, *problem));
    return CreateOutcome::Refused;
  }
  if (!make_folder(session, session.folders.projects_folder())) return CreateOutcome::Failed;
  const ProjectPaths paths = project_paths(session.folders, project_name);
  std::error_code ec;
  if (std::filesystem::exists(paths.folder, ec)) {
    session.console.line("Project already exists:", project_name);
    return CreateOutcome::AlreadyExists;
  }
  // Each folder comes before the files inside it. The chain stops at the first failure, so one
  // message is printed, and what was made before it stays on disk.
  bool ok = make_folder(session, paths.folder) && make_file(session, paths.job(), job_template()) &&
            // config.txt holds passwords and the bot token.
            make_file(session, paths.config(), config_template(), true) &&
            make_folder(session, paths.ignores_folder()) &&
            make_folder(session, paths.templates_folder()) &&
            make_file(session, paths.data_templates(), "") &&
            make_folder(session, paths.rules_folder());
  // Once ok is false, && skips make_file for the remaining rule files.
  for (RuleFile file : {RuleFile::TagsMatching, RuleFile::ComplexExtract, RuleFile::DbConstraints,
                        RuleFile::Grow, RuleFile::Injection, RuleFile::TagCasting}) {
    ok = ok && make_file(session, paths.rule_file(file), "");
  }
  if (!ok) return CreateOutcome::Failed;
  session.console.line("Empty Project Created:", project_name);
  return CreateOutcome::Created;
}

}  // namespace lorvane
