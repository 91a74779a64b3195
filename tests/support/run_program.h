// Runs a program as a child process and captures what it prints, for tests that drive the
// built binaries. The child gets the test's environment with the given overrides, its own
// working directory and no standard input; a child that runs past the time limit is killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lorvane::testing {

struct RunOptions {
  // Variables to set (a value) or to remove (nullopt); the rest of the environment is kept.
  std::map<std::string, std::optional<std::string>> env;
  std::filesystem::path working_directory;  // empty: the test's own
  std::string input;                        // written to the child's standard input
  std::chrono::seconds time_limit{60};
};

struct ProgramResult {
  int exit_status = -1;  // the exit code; -1 when the child was killed or did not start
  bool timed_out = false;
  std::string output;  // standard output
  std::string errors;  // standard error
  // Standard output split into lines (without the line feeds).
  std::vector<std::string> lines() const;
};

ProgramResult run_program(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace lorvane::testing
