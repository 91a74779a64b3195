// The per-parse reset (every-new-file-action) and the reading of an XML file
// (read-file-content), shared by parse-file and template detection.
#pragma once

#include <memory>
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

// read-file-content: the whole file (parser-state/file-full-path) as UTF-8 text, or nothing,
// with the documented messages. The text held for the conversion (see hold_file_content) is
// taken instead of reading the file again.
std::shared_ptr<const std::string> read_file_content(Session& session);

// Reads the file once for a conversion and holds its text until the returned hold ends. The
// problem when the file is in an encoding that cannot be read; nothing is held when the file
// cannot be opened (read_file_content then says so).
class FileContentHold {
 public:
  FileContentHold(Session& session, const std::string& path);
  ~FileContentHold();
  FileContentHold(const FileContentHold&) = delete;
  FileContentHold& operator=(const FileContentHold&) = delete;
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  Session& session_;
  std::optional<std::string> problem_;
};

}  // namespace lorvane
