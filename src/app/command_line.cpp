/*
 * Turns the program's arguments into session settings and, when they name a folder or an XML file,
 * into conversions run on the spot. One loop over the arguments first collects flags and request
 * values; only then does the folder conversion run, followed by the single-file one. Both take the
 * same format and output folder, and the returned outcome tells the caller whether a conversion
 * ran, whether it succeeded and whether the program should end. Help and version texts are
 * answered from the argument list alone, with no session.
 */
#include "app/command_line.h"

#include "app/folder_conversion.h"
#include "app/single_file_conversion.h"
#include "jobs/queue_workers.h"
#include "store/job_record.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

// Keeps later equals signs, so a path such as "-folder=/a=b" yields "/a=b", where second_piece
// would stop at "/a". A bare option gives nothing, while "-folder=" gives an empty string.
std::optional<std::string> after_first_equals(std::string_view argument) {
  auto eq = argument.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::string(argument.substr(eq + 1));
}

// "-file=": after the first "=" up to and including the first ".xml" (any case).
std::optional<std::string> input_file_value(std::string_view argument) {
  auto rest = after_first_equals(argument);
  if (!rest) return std::nullopt;
  // The position found in the lowercase copy is used to cut the original, so the path keeps its
  // case: "-file=/in/A.XML.bak" gives "/in/A.XML". The 4 is the length of ".xml".
  auto end = ascii_lowercase(*rest).find(".xml");
  if (end == std::string::npos) return std::nullopt;
  return rest->substr(0, end + 4);
}

void set_job_number(Session& session, std::string_view argument) {
  const auto piece = second_piece(argument);
  const auto number = piece ? whole_number(*piece) : std::nullopt;
  if (!number) {
    session.console.line("[WARNING] Job number is not a number, the job number is unchanged:",
                         argument);
    return;
  }
  // The number goes into the job content held by the session; a false result leads to the warning
  // that no job is loaded.
  if (!JobRecord(session.project_state.job_content).set_job_number(*number)) {
    session.console.line("[WARNING] No job is loaded, the job number is unchanged:", argument);
    return;
  }
  session.console.line("[WARNING] Job number from config was changes to:", std::to_string(*number));
}

void set_output_folder(Session& session, ConversionRequest& request, std::string_view argument) {
  // The folder is kept as typed, even when the check below fails: the resolved path serves only
  // that check, which reports and stops nothing.
  request.output_folder = after_first_equals(argument).value_or("");
  std::error_code ec;
  auto folder = resolve_against_data_folder(session, *request.output_folder);
  if (std::filesystem::is_directory(folder, ec)) {
    session.console.line("Output folder:", *request.output_folder);
  } else {
    session.console.line("[ERROR] Output folder DO NOT exists:", *request.output_folder);
  }
}

// "-workers=N": N queue worker processes, for an unattended run only.
void report_workers_option(Session& session) {
  const auto option = workers_option(session.args);
  if (!option) return;
  const auto& state = session.parser_state;
  if (!option->problem.empty()) {
    session.console.line(option->problem);
  } else if (option->count > 1 && (!state.start_immediately || state.show_ui)) {
    // Only a message: the option itself is read from the session's arguments, and nothing is
    // changed here. A count of 1 needs neither flag.
    session.console.line("[WARNING] -workers= needs -start and -noui; one worker runs");
  } else {
    session.console.line("Queue workers:", std::to_string(option->count));
  }
}

}  // namespace

bool argument_contains(std::string_view text, std::string_view needle) {
  return ascii_lowercase(text).find(ascii_lowercase(needle)) != std::string::npos;
}

// The text between the first and second equals signs: "-job=5=7" gives "5". With no second sign,
// the npos count makes substr take the whole rest.
std::optional<std::string> second_piece(std::string_view argument) {
  auto eq = argument.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  auto rest = argument.substr(eq + 1);
  return std::string(rest.substr(0, rest.find('=')));
}

bool first_argument_names_project(const std::vector<std::string>& args) {
  return !args.empty() && argument_contains(args.front(), "-proj");
}

std::string project_name_from_argument(std::string_view argument) {
  return second_piece(argument).value_or("");
}

CommandLineOutcome redefine_config_by_cmd_args(Session& session) {
  CommandLineOutcome outcome;
  if (session.args.empty()) {
    session.console.line(
        "No args passed. Use \"-proj=name -job=1\" for project name and config section numbers. "
        "\"-start\" for autostart parsing");
    return outcome;
  }
  auto& state = session.parser_state;
  ConversionRequest request;
  std::optional<FolderRequest> folder;
  // Held apart from the folder request because "-recursive" may come before "-folder=", when no
  // request exists yet.
  bool recursive = false;
  for (const std::string& argument : session.args) {
    // Options are found anywhere in an argument and in any case, and the tests are not exclusive,
    // so one argument can set off several. "-outfolder=" does not also match "-folder=", since no
    // dash stands before its "folder".
    if (argument_contains(argument, "-job")) set_job_number(session, argument);
    if (argument_contains(argument, "-start")) {
      state.start_immediately = true;
      session.console.line("Starting processing at application startup...");
    }
    if (argument_contains(argument, "-noui")) {
      state.show_ui = false;
      session.console.line("[WARNING] UI disabled by command line options");
    }
    if (argument_contains(argument, "-lu")) {
      state.log_unknown_tags = true;
      session.console.line("[WARNING] Log unknown tags. See logs folder.");
    }
    if (argument_contains(argument, "-su")) {
      state.skip_unknown_tags = true;
      session.console.line("[WARNING] Skip unknown tags");
    }
    if (argument_contains(argument, "-file=")) {
      // With repeated options the last one wins. A value without ".xml" empties the request but
      // leaves the session's path as it was.
      request.input_file = input_file_value(argument);
      if (request.input_file) state.file_full_path = request.input_file;
    }
    if (argument_contains(argument, "-outfolder=")) set_output_folder(session, request, argument);
    if (argument_contains(argument, "-format="))
      request.format = after_first_equals(argument).value_or("");
    if (argument_contains(argument, "-folder=")) {
      if (!folder) folder.emplace();
      folder->folder = after_first_equals(argument).value_or("");
    }
    if (argument_contains(argument, "-recursive")) recursive = true;
  }

  if (folder) {
    folder->recursive = recursive;
    // Converted before any single file, from the project as it was opened.
    outcome.conversion_ran = true;
    // A missing format counts as a conversion that ran and failed, so the caller does not take it
    // for a run with nothing to do.
    if (!request.format) {
      session.console.line("[WARNING] You should specify output format");
      session.console.line("          like: -format=json or -format=sql");
      outcome.conversion_succeeded = false;
    } else {
      folder->format = *request.format;
      folder->output_folder = request.output_folder;
      const FolderOutcome done = convert_folder(session, *folder);
      outcome.conversion_succeeded = done.ran && done.failures == 0;
    }
    if (!request.input_file) {
      outcome.end_program = !state.show_ui;
      return outcome;
    }
  }

  // Comes after the loop because the report depends on the start and UI flags, which may follow
  // "-workers=" on the command line. A run that only converts a folder has already returned.
  report_workers_option(session);

  if (!request.input_file) return outcome;
  if (!request.format) {
    if (!request.output_folder) {
      session.console.line("[WARNING] You specify only input XML");
      session.console.line(
          "          If you want to batch process this file you should specify also:");
      session.console.line(
          "          like: -outfolder=D:\\processed\\data or -outfolder=/home/user/data");
      session.console.line("          and format");
      session.console.line("          like: -format=json or -format=sql");
    } else {
      session.console.line("[WARNING] You should specify output format");
      session.console.line("          like: -format=json or -format=sql");
    }
    return outcome;
  }
  // Unlike the format, the output folder may be missing: this only warns, and the conversion goes
  // on.
  if (!request.output_folder) {
    session.console.line(
        "[WARNING] You could specify output folder. Otherwise the folder with the original XML "
        "is used");
    session.console.line(
        "          like: -outfolder=D:\\processed\\data or -outfolder=/home/user/data");
  }
  const bool converted = convert_single_file(session, request, !state.show_ui);
  // A folder conversion that failed earlier keeps the whole outcome failed even if this file
  // converts. The earlier run is read from conversion_ran, so that flag must be set after this
  // line, not before.
  outcome.conversion_succeeded =
      converted && (!outcome.conversion_ran || outcome.conversion_succeeded);
  outcome.conversion_ran = true;
  outcome.end_program = !state.show_ui;
  return outcome;
}

std::string_view command_line_summary() {
  return "lorvane -proj=NAME [-job=N] [-start] [-noui] [-workers=N] [-lu] [-su]\n"
         "        [-file=PATH.xml -format=sql|json [-outfolder=DIR]]\n"
         "        [-folder=DIR [-recursive] -format=sql|json [-outfolder=DIR]]\n"
         "lorvane --help | --version\n";
}

std::string version_text() {
  return std::string("lorvane ") + LORVANE_VERSION + "\n";
}

// Needs an exact, case-sensitive match, unlike the other options. The first match wins, so
// "--version --help" gives the version; nothing is returned when neither is present.
std::optional<std::string> informational_text(const std::vector<std::string>& args) {
  for (const std::string& argument : args) {
    if (argument == "--help") return std::string(command_line_summary());
    if (argument == "--version") return version_text();
  }
  return std::nullopt;
}

}  // namespace lorvane
