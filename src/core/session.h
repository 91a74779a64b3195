// The Session: every shared record of one running program (configuration, open project, parser
// state, the per-file results and the connections), passed by reference to each operation.
// There are no process-wide mutable globals, so tests run many sessions side by side. Each
// owner replaces its part whole on every run; nothing else writes it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/error.h"
#include "core/parser_state.h"
#include "core/target_statement.h"
#include "core/ui_hooks.h"
#include "core/window_host.h"
#include "store/config.h"
#include "store/project_state.h"
#include "store/value.h"

namespace lorvane {

// Connections and statements of the database jobs; defined and owned by jobs/.
struct DatabaseLinks;
// Working state of the XML engine kept between its calls (node metrics, the index of `data`,
// the ignore-file cache); defined and owned by parser/.
struct ParserRuntime;
struct Session;

// Template detection as parse-file calls it. detect/ installs it into the Session; without it
// parse-file uses the selected section and subsection as they are.
class TemplateDetection {
 public:
  virtual ~TemplateDetection() = default;
  // True when a remembered choice (file-name pattern or folder) applied; it then sets the
  // section and subsection.
  virtual bool if_known_morphology(Session& session) = 0;
  // Runs detection for parser-state/file-full-path; nothing or "File-Not-Found".
  virtual MaybeError morphology_analize(Session& session) = 0;
};

struct AppFolders {
  std::filesystem::path app_data_folder;  // the per-user "Lorvane" folder
  std::filesystem::path log_folder;       // its "logs" folder
  std::filesystem::path projects_folder() const { return app_data_folder / "projects"; }
  std::filesystem::path queries_folder() const { return log_folder / "queries"; }
};

struct Session {
  explicit Session(Console& out) : console(out) {}

  Console& console;
  UiHooks* ui = nullptr;  // null without a window
  bool is_ui_loaded() const { return ui != nullptr; }
  // The toolkit host start-up was given; null when the program shows no window at all.
  WindowHost* window_host = nullptr;
  // True while a parse, detection or processing run holds the EngineRun guard.
  bool engine_run_active = false;
  // Threads the steps over a large document may use (1: the caller's alone): its checksum and
  // the writers of its text. A conversion run for one file from the command line gives them the
  // cores it may run on; a folder conversion's workers, which already fill the cores, keep one.
  unsigned document_threads = 1;
  // The conversion under way is the last thing the process does: the SQL text's rows, which
  // nothing reads once their text is made, stay in flat-data for the system to take back at
  // the end instead of being let go of row by row.
  bool rows_left_to_exit = false;

  AppFolders folders;
  std::vector<std::string> args;  // the command line, without the program's name

  Config config;
  ProjectState project_state;
  ParserState parser_state;

  // Per-file results, each replaced whole by its owner.
  Value data = Value::empty_block();  // the parsed document, a key/value block
  Value data_pointer;                 // the selected subsection template (a map)
  Value flat_data = Value::empty_map();
  std::string json_data;
  std::string full_plain_text_sql;
  std::string list_of_delete_queries;

  std::shared_ptr<TemplateDetection> template_detection;
  // The XML engine's working state (parser/); made on first use.
  std::shared_ptr<ParserRuntime> parser_runtime;
  // alert-message-generator for the layers below jobs/ (parse-file, detection); jobs/ installs
  // it. Null: the alert is only printed by its caller.
  std::function<void(Session&, std::string_view text)> alert;

  // Database connections (jobs/); null until connected.
  std::shared_ptr<DatabaseLinks> databases;
  // The target statement the SQL output runs through in database mode; null until connected.
  std::shared_ptr<TargetStatement> data_insert_statement;
};

}  // namespace lorvane
