// Ignore files: one per section in the project's "ignores" folder, one chain per line in
// bracketed form (["export" "lot" "price"]). The entries of a file are cached by path, size and
// modification time, so an edit takes effect at the next lookup without rereading the file for
// every unmatched value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/session.h"

namespace lorvane {

// A chain's bracketed form: the block notation of a block of strings.
std::string bracketed_chain(const std::vector<std::string>& stack);
// The chain text of a bracketed entry: the first "[", the first "]" and every double quote
// removed.
std::string chain_text_of_bracketed(std::string_view bracketed);

// The entries of an ignore file's text, each a list of names; a file of one line holds one
// entry. Nothing when the text does not read.
std::optional<std::vector<std::vector<std::string>>> read_ignore_entries(std::string_view text,
                                                                         std::string* problem);

class IgnoreFileCache {
 public:
  // Whether the file lists the stack (same names, same order, letter case ignored). A file that
  // does not read prints its problem once per change of the file.
  bool contains(Session& session, const std::filesystem::path& file,
                const std::vector<std::string>& stack);

 private:
  std::filesystem::path path_;
  std::uintmax_t size_ = 0;
  std::filesystem::file_time_type mtime_{};
  bool loaded_ = false;
  std::unordered_set<std::string> entries_;  // folded names joined by a blank
};

// The ignore file of a section in the open project.
std::filesystem::path ignore_file_path(const Session& session, const Value& section);

// tree-is-in-ignore-list?: the ignore check and, for a chain that is not ignored, its record in
// the unknown list (and the window's list).
bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            const Value& value);

}  // namespace lorvane
