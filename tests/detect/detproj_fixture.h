// The fixture project "detproj" (sections orders and invoices) of the detection tests.
#pragma once

#include <filesystem>

#include "core/session.h"

namespace lorvane::testing {

inline const std::filesystem::path kDetectFixtures =
    std::filesystem::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "detect";

// Lays out "detproj" in a data folder under `home` and opens it in the session (its name set,
// the folders pointed there); returns the project's folder.
inline std::filesystem::path lay_out_detproj(Session& session, const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  session.folders.app_data_folder = home / "Lorvane";
  session.folders.log_folder = session.folders.app_data_folder / "logs";
  fs::create_directories(session.folders.queries_folder());
  const fs::path project = session.folders.projects_folder() / "detproj";
  fs::create_directories(project.parent_path());
  fs::copy(kDetectFixtures / "project", project, fs::copy_options::recursive);
  session.project_state.project_name = "detproj";
  return project;
}

}  // namespace lorvane::testing
