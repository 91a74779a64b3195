// The block notation: the text form of the value tree, used by every project file.
// Reading never throws: a read yields the value or an error that names the problem, its line
// and column; a failed read yields no partial value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "store/value.h"

namespace lorvane {

struct ReadError {
  std::string problem;  // e.g. "missing ]", "invalid date"
  int line = 0;         // 1-based
  int column = 0;       // 1-based, in characters
  std::string near;     // a short excerpt of the text where the problem is
  // "problem at line L, column C: near" (and the file name when read from a file)
  std::string text() const;
  std::string file;  // set by read_file
};

struct ReadResult {
  Value value;
  std::optional<ReadError> error;
  bool ok() const { return !error.has_value(); }
};

// Read: an empty text yields an empty block, a text of one value yields that value, several
// values yield a block of them.
ReadResult read(std::string_view text);
// Read as block: always a block.
ReadResult read_as_block(std::string_view text);
// Reads a whole file as UTF-8 and then the text; a missing or unreadable file is an error.
ReadResult read_file(const std::filesystem::path& file);
ReadResult read_file_as_block(const std::filesystem::path& file);

struct WriteOptions {
  bool only = false;    // a block's values without the enclosing brackets, at indentation 0
  int indent_step = 4;  // blanks per level
};

// Write: the written form, which reads back to an equal value with the same new-line flags.
std::string write(const Value& v, const WriteOptions& options = {});
inline std::string write_only(const Value& v) {
  return write(v, WriteOptions{true, 4});
}

// Save: the written form into the file (a block in the "only" form), replacing the file through
// a temporary file in the same folder so that a failure never leaves a truncated file.
MaybeError save(const std::filesystem::path& file, const Value& v);
// Writes text to a file the same safe way. `owner_only` makes the file readable by its owner
// only (for files that hold secrets). The folder is synced after the rename unless
// `sync_parent` is false: a caller writing many files into one folder syncs it once after the
// last (sync_folder below).
MaybeError write_file_atomically(const std::filesystem::path& file, std::string_view text,
                                 bool owner_only = false, bool sync_parent = true);

// The same safe replacement for a text that comes in pieces: each piece goes into the
// temporary file as it comes (the file is made with the first piece, or by commit), and
// commit() syncs it, renames it over `file` and syncs the folder as write_file_atomically does,
// with the same error messages. The first failure is kept: later pieces are not written and
// commit() returns it. Without a successful commit the temporary file goes with the writer, so
// no partial file is ever left.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path file, bool owner_only = false,
                            bool sync_parent = true);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once a step failed (then the piece was not written, or not whole).
  bool write(std::string_view piece);
  MaybeError commit();
  bool failed() const { return failure_.has_value(); }
  // The first `bytes` bytes the temporary file holds, read back after a failure (before the
  // writer goes); nothing when they cannot all be read.
  std::optional<std::string> read_back(std::size_t bytes) const;

 private:
  // The folder of the file ("." for a bare name) and a fresh hidden temporary name in it.
  std::filesystem::path folder() const;
  std::filesystem::path temporary_name() const;
  bool open();
  bool open_named();
  bool fail(const char* step);
  bool place_unnamed();
  // Starts the writeback of what was written since the last start, once that is large.
  void start_writeback();

  std::filesystem::path file_;
  std::filesystem::path temp_;  // the named temporary file; empty for an unnamed one
  bool owner_only_;
  bool sync_parent_;
  int fd_ = -1;
  // The temporary file has no name in the folder until commit() links it as `file_` (where the
  // file system can make such files): nothing of it is ever seen under another name, and the
  // folder is not changed until the end.
  bool unnamed_ = false;
  bool committed_ = false;
  MaybeError failure_;
  std::uint64_t written_ = 0;         // bytes the temporary file holds
  std::uint64_t writeback_from_ = 0;  // the first byte whose writeback has not been started
};
// Makes the renames done in a folder durable (nothing when it cannot be opened); an empty path
// is the current folder.
void sync_folder(const std::filesystem::path& folder);

// Form: plain text of a value, for messages, file names and text assembly.
std::string form(const Value& v);
// Join: forms each value and concatenates (a none contributes "none").
std::string join(std::span<const Value> values);
std::string join(std::initializer_list<Value> values);

// Lookup on a block (the element after the first element equal to the key, or none; a number
// selects a 1-based position) or on a map (the value or none).
Value lookup(const Value& series, const Value& key);
Value lookup(const Value& series, std::string_view word_key);
// Chained lookup a/b/c.
Value lookup_path(const Value& series, std::initializer_list<Value> keys);
// Assign on a block: replaces the element after the first element equal to the key; returns
// false when the key is absent. On a map: adds or replaces.
bool assign(Value& series, const Value& key, Value value);

// Map from pairs: a map from a key/value block (a later duplicate replaces the value and keeps
// the first place); given a map, a copy of it.
Value map_from_pairs(const Value& pairs);
// Pairs from map: a key/value block with set-word keys in the map's order.
Value pairs_from_map(const Value& map);
// Word from text; raises when the text is not a valid name.
Value word_from_text(std::string_view text);
bool is_valid_name(std::string_view text);
// Sets (or clears) the new-line flag on every n-th value starting with the first, and clears it
// on the others.
void mark_new_lines(Block& block, int every_nth, bool on = true);

}  // namespace lorvane
