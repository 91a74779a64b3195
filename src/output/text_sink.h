// A text that goes into its file in bounded pieces instead of being built whole first. The
// writer appends to text() and calls written() where the text may be cut; once the buffer holds
// about a megabyte it goes into the file (through AtomicFileWriter, so the file appears whole
// or not at all) and the buffer starts again. A sink without a file keeps the whole text in
// memory, for callers that need it as one string.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "store/notation.h"

namespace lorvane {

class TextSink {
 public:
  TextSink() = default;  // in memory
  // Into `file`, replacing it once finish() succeeds; the folder is synced after the rename
  // unless `sync_parent` is false.
  TextSink(const std::filesystem::path& file, bool sync_parent);

  std::string& text() { return buffer_; }
  void written() {
    if (file_ && buffer_.size() >= kPieceBytes) flush();
  }
  // The whole text of a sink in memory (the sink is left empty).
  std::string take_text() { return std::move(buffer_); }

  // Writes what is left and puts the file in place. A failure at any step (the file cannot be
  // made, written, synced or renamed) is returned here, whenever it happened: the text up to it
  // went nowhere visible.
  MaybeError finish();
  // The first half of finish(): all of the text goes into the temporary file, which is neither
  // synced nor renamed yet; false when a step failed (finish() then returns that failure). A
  // caller may then hand the sink to another thread for finish().
  bool write_out();
  // After a failed finish: the whole text, from what reached the temporary file and what was
  // kept after the failure; nothing when it cannot be read back.
  std::optional<std::string> recovered_text() const;

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  void flush();
  void put_buffer();

  std::string buffer_;
  std::unique_ptr<AtomicFileWriter> file_;
  std::size_t in_file_ = 0;  // bytes the temporary file holds
  std::string kept_;         // the text that followed a failure
};

}  // namespace lorvane
