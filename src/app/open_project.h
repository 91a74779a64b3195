// Opening a project (open-project) and what follows it: the loaders in their order, the
// command-line options, the database connection, the window, and actions-after-startup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

// How an opening ended, for the program's exit status.
enum class OpenStatus {
  Done,                  // everything asked for was done
  ConversionFailed,      // the one-shot conversion wrote no file
  RunFailed,             // the processing loop stopped on an error
  ProjectFolderMissing,  // nothing was loaded
  ProjectNameRefused,    // the name is not a plain folder name; nothing was opened
};

// The exit status the program ends with after an opening that ended so.
int exit_status(OpenStatus status);

// open-project with a name, or with none (no project: only actions-after-startup runs).
OpenStatus open_project(Session& session, const std::optional<std::string>& project_name);

// actions-after-startup: runs the processing loop when "-start" was given.
MaybeError actions_after_startup(Session& session);

// read-names-of-all-projects-in-folder: the entries of "projects" in the order the file system
// lists them, or nothing (after the two error lines) when the folder is missing.
std::optional<std::vector<std::string>> read_names_of_all_projects_in_folder(Session& session);

}  // namespace lorvane
