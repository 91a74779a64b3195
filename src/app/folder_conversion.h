// The folder conversion ("-folder="): every ".xml" file of a folder, and of its subfolders with
// "-recursive", converted in one process exactly as the one-shot conversion converts one file,
// on every core the process may run on. Each worker thread has its own Session made from the
// opened project, and each file starts from the parser state the project had after opening, so
// every output equals the one-shot's for the same file. The console gets one line per file, in
// the files' order, and a summary; a terminal on standard error gets a progress line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"

namespace lorvane {

struct FolderRequest {
  std::string folder;                        // "-folder="
  bool recursive = false;                    // "-recursive"
  std::optional<std::string> output_folder;  // "-outfolder="; none: each file's own folder
  std::string format;                        // "-format="
  unsigned workers = 0;                      // 0: one per core the process may run on
  unsigned placers = 0;  // threads that sync and rename the outputs; 0: a few, by the cores
};

// One file to convert and the folder its output goes to (none: the file's own folder).
struct FolderInput {
  std::filesystem::path file;
  std::optional<std::string> output_folder;
  std::uintmax_t bytes = 0;
};

// The regular files whose names end in ".xml" (any case) directly in `folder`, or anywhere below
// it when `recursive`, sorted by path. With an output folder, a file found in a subfolder sends
// its output to the same subfolder of the output folder. Nothing when the folder cannot be read.
std::optional<std::vector<FolderInput>> list_folder_inputs(
    const std::filesystem::path& folder, bool recursive,
    const std::optional<std::string>& output_folder);

// The number of cores this process may run on (its CPU affinity), at least 1.
unsigned usable_cores();

struct FolderOutcome {
  std::size_t files = 0;
  std::size_t failures = 0;
  std::uintmax_t bytes = 0;
  double seconds = 0;
  bool ran = false;  // false: the request itself was refused (folder, format, output folder)
};

// Runs the conversion for the opened project in `session`. Only the session's console is
// written from the calling thread; the workers have their own.
FolderOutcome convert_folder(Session& session, const FolderRequest& request);

}  // namespace lorvane
