// The command line: which project the first argument names, and redefine-config-by-cmd-args,
// which applies every option found in the arguments to the opened project. An option applies
// when an argument contains its text anywhere, in any letter case; later arguments override.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace lorvane {

// True when the argument contains the option text `needle` (ASCII letters in any case).
bool argument_contains(std::string_view text, std::string_view needle);
// The second piece of `argument` split at every "=" (after the first "=", up to the next "=" or
// the end), or nothing when the argument holds no "=".
std::optional<std::string> second_piece(std::string_view argument);

// The project the command line names: the second piece of the first argument when it contains
// "-proj"; nothing when there are no arguments or the first one has no "-proj".
bool first_argument_names_project(const std::vector<std::string>& args);
std::string project_name_from_argument(std::string_view argument);

struct CommandLineOutcome {
  bool conversion_ran = false;
  bool conversion_succeeded = false;
  // The conversion ran without a window: the program ends now.
  bool end_program = false;
};

// redefine-config-by-cmd-args: applies session.args to the open project. "-folder=DIR" (with
// "-recursive" and the format and output folder options) runs the folder conversion.
CommandLineOutcome redefine_config_by_cmd_args(Session& session);

// The command line summary that "--help" prints (the README shows the same text).
std::string_view command_line_summary();
// "lorvane " and the version.
std::string version_text();
// What "--help" or "--version" given as an argument asks to print before anything else runs;
// nothing when neither is given.
std::optional<std::string> informational_text(const std::vector<std::string>& args);

}  // namespace lorvane
