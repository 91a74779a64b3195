#include "app/open_project.h"

#include "app/command_line.h"
#include "app/system_env.h"
#include "jobs/database_jobs.h"
#include "project/config_loader.h"
#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "project/project_rules.h"

namespace lorvane {

namespace {

// Shows the main window without waiting for it. Without a host (a program built without the
// window) say so and go on without it; a host that cannot show one says why itself.
void show_main_window(Session& session) {
  if (!session.parser_state.show_ui || session.is_ui_loaded()) return;
  if (session.window_host) {
    session.window_host->show_main_window(session);
  } else {
    session.console.line("[WARNING] This build has no main window; going on without it");
  }
}

// Without a project the window is the program: wait until it is closed.
void run_window_event_loop(Session& session) {
  if (session.window_host && session.is_ui_loaded()) session.window_host->run_event_loop();
}

// Every loader runs: one that fails prints its own message and keeps its field, and the
// opening goes on with what the others loaded.
void load_project_files(Session& session) {
  discard(load_job_config(session));
  discard(load_project_job(session));
  discard(load_data_templates(session));
  // A rule file that got a section: the next parse of the same file runs again.
  if (add_section_to_all_rules_that_exists_in_data_templates(session))
    session.parser_state.file_checksum.reset();
  discard(load_matching_rules(session));
  discard(load_tag_casting_rules(session));
  discard(load_complex_extract_rules(session));
  discard(load_db_constraints_rules(session));
  discard(load_grow_rules(session));
  discard(load_injection_rules_rules(session));
}

OpenStatus after_startup(Session& session, OpenStatus status) {
  if (actions_after_startup(session) && status == OpenStatus::Done) return OpenStatus::RunFailed;
  return status;
}

}  // namespace

int exit_status(OpenStatus status) {
  switch (status) {
    case OpenStatus::Done:
      return 0;
    case OpenStatus::ConversionFailed:
    case OpenStatus::RunFailed:
    case OpenStatus::ProjectFolderMissing:
      return 1;
    case OpenStatus::ProjectNameRefused:
      return 2;
  }
  return 1;
}

OpenStatus open_project(Session& session, const std::optional<std::string>& project_name) {
  if (!project_name) {
    session.console.line("Create a new or open an existing project");
    show_main_window(session);
    run_window_event_loop(session);
    return after_startup(session, OpenStatus::Done);
  }
  if (auto problem = project_name_problem(*project_name)) {
    session.console.line(refused_project_name_message(*project_name, *problem));
    return OpenStatus::ProjectNameRefused;
  }
  session.project_state.project_name = *project_name;
  session.console.line("Opening project:", *project_name);
  const auto folder = project_paths(session.folders, *project_name).folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    session.console.line("[ERROR] project folder do not exists:", native_path(folder));
    return after_startup(session, OpenStatus::ProjectFolderMissing);
  }
  load_project_files(session);

  OpenStatus status = OpenStatus::Done;
  CommandLineOutcome command_line = redefine_config_by_cmd_args(session);
  if (command_line.conversion_ran && !command_line.conversion_succeeded)
    status = OpenStatus::ConversionFailed;
  if (command_line.end_program) return status;

  if (session.config.connect_to_db_at_project_opening) dbconnect(session);
  show_main_window(session);
  // The window refreshes every page for the project now open.
  if (session.ui) session.ui->project_opened();
  return after_startup(session, status);
}

MaybeError actions_after_startup(Session& session) {
  if (!session.parser_state.start_immediately) return std::nullopt;
  // Every stop has printed its own lines already; the exit status says the run failed.
  return odbc_xml_files_request(session);
}

std::optional<std::vector<std::string>> read_names_of_all_projects_in_folder(Session& session) {
  const auto folder = session.folders.projects_folder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    session.console.line("[ERROR] The projects folder was not found");
    session.console.line("Current dir:", native_path(session.folders.app_data_folder));
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace lorvane
