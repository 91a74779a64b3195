#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/command_line.h"
#include "app/open_project.h"
#include "app/system_env.h"
#include "detect/detection.h"
#include "jobs/alerts.h"

namespace lorvane {

namespace {

// The process ends once run_application returns: the parsed document, its flat data (with the
// rows a conversion left there) and the engine's working state are left to the operating system,
// which takes them back at once, instead of being freed block by block (a tenth of a large
// conversion). They stay reachable from a static, so leak checks stay clean; everything that
// writes or closes something (console, connections) is destroyed as usual.
void leave_document_to_exit(Session& session) {
  struct Kept {
    Value data;
    Value flat_data;
    std::shared_ptr<ParserRuntime> runtime;
  };
  static auto* kept = new Kept{};
  kept->data = std::exchange(session.data, Value());
  kept->flat_data = std::exchange(session.flat_data, Value());
  kept->runtime = std::move(session.parser_runtime);
}

}  // namespace

int run_application(int argc, char** argv, WindowHost* window_host) {
  if (auto text =
          informational_text(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  Console console;
  Session session(console);
  session.window_host = window_host;

  check_if_app_could_write_to_own_folder(console);
  auto folders = get_system_env(console, user_folder_from_environment());
  if (!folders) return 2;
  session.folders = *folders;
  // Relative paths given later (a relative "-file=") are taken inside the data folder.
  std::error_code ec;
  std::filesystem::current_path(session.folders.app_data_folder, ec);

  for (int i = 1; i < argc; ++i) session.args.emplace_back(argv[i]);
  install_template_detection(session);
  // Parse-file and detection raise alerts through the Session; the alert layer sits above them.
  session.alert = [](Session& s, std::string_view text) { alert_message_generator(s, text); };

  if (first_argument_names_project(session.args)) {
    std::string name = project_name_from_argument(session.args.front());
    const OpenStatus status = open_project(session, name);
    // Window mode: the program lives until the window is closed.
    if (window_host && session.is_ui_loaded()) window_host->run_event_loop();
    leave_document_to_exit(session);
    return exit_status(status);
  }
  console.line("You should specify the name of the project to open it. Example: -proj=<foo>");
  return exit_status(open_project(session, std::nullopt));
}

}  // namespace lorvane
