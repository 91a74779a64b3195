// The per-parse reset (every-new-file-action) and the reading of an XML file
// (read-file-content), shared by parse-file and template detection.
#pragma once

#include <optional>
#include <string>

#include "core/session.h"

namespace lorvane {

// every-new-file-action: empties the window's views (and then the unknown list), collects the
// "~" keys of data-pointer, makes a new GUID, rebuilds the node metrics and resets the fill
// scope.
void every_new_file_action(Session& session);

// Sets `data` to the root scalar fields of data-pointer and indexes it for the fill passes.
void start_data_from_template(Session& session);

// read-file-content: the whole file (parser-state/file-full-path) as text, or nothing, with the
// documented messages.
std::optional<std::string> read_file_content(Session& session);

}  // namespace lorvane
