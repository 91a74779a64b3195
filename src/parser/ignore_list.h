// Ignore files: one per section in the project's "ignores" folder, one chain per line in
// bracketed form (["export" "lot" "price"]). The entries of a file are cached by path, size and
// modification time. The file is stat'ed at the start of each parse. A parse without a window
// (a steady scan) keeps that state of the file to its end, so one document is checked against
// one state of the file and no value pays for a clock read; with a window the file is stat'ed
// again at most once every 10 ms of steady-clock time (not for every unmatched value, where the
// stat call dominated the scan), so an edit by another program takes effect within 10 ms. The
// program's own writes (add-chain-to-ignore, the ignore editor's save) drop the remembered state
// at once, so they take effect at the very next value.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/session.h"
#include "parser/chain_text.h"
#include "parser/hashed_text.h"

namespace lorvane {

// A chain's bracketed form: the block notation of a block of strings.
std::string bracketed_chain(const std::vector<std::string>& stack);
// The chain text of a bracketed entry: the first "[", the first "]" and every double quote
// removed.
std::string chain_text_of_bracketed(std::string_view bracketed);

// The line of the unknown-tags log for an entry: its names joined by single blanks, written as
// one notation string on one line (a line break in a name as ^/).
std::string unknown_chain_log_line(std::string_view bracketed);

// The entries of an ignore file's text, each a list of names; a file of one line holds one
// entry. Nothing when the text does not read.
std::optional<std::vector<std::vector<std::string>>> read_ignore_entries(std::string_view text,
                                                                         std::string* problem);

// What tells one state of a file from the next: taken with one stat call.
struct FileStamp {
  bool exists = false;
  bool regular = false;
  std::uintmax_t size = 0;
  std::int64_t mtime_seconds = 0;
  std::int64_t mtime_nanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp stamp_of(const std::filesystem::path& file);

class IgnoreFileCache {
 public:
  // The check of one value against the ignore file of the section: the file's path (remembered
  // while the folders, the project and the section stay the same), whether it exists (its stamp,
  // taken anew when the path changed, when told to check again, or outside a steady scan when
  // 10 ms old) and, when it does, whether it lists the key. A file that does not read prints its
  // problem once per change of the file.
  struct Check {
    const std::filesystem::path* file = nullptr;
    bool exists = false;
    bool listed = false;
  };
  // With a memo of the key's last lookup, the entries are searched only when they were loaded
  // anew since.
  Check check(Session& session, const Value& section, const HashedText& folded_key,
              IgnoreMemo* memo = nullptr);

  // The next check looks at the file again (a parse starts, or the program wrote the file).
  void check_again() { stamp_fresh_ = false; }

  // Whether the missing ignore file is to be reported now: once for each XML file (the scans of
  // template detection and of the parse of one file report it once, not for every value), and
  // again after the program wrote an ignore file (forget_reported_missing).
  bool report_missing(const std::filesystem::path& file,
                      const std::optional<std::string>& xml_file);
  void forget_reported_missing() { reported_missing_.reset(); }

  // A scan without a window: nothing changes the folders, the project or the section while it
  // runs, so check() takes the path its first call made without comparing them again, and the
  // stamp it took stays current until the scan ends.
  void begin_steady_scan() {
    steady_ = true;
    steady_path_known_ = false;
    stamp_fresh_ = false;
  }
  void end_steady_scan() { steady_ = false; }

  // What check() would answer for a key with this memo, when that needs neither a look at the
  // file nor a search: in a steady scan, with the file's stamp still fresh, the entries loaded
  // for it and the memo made from them. Nothing otherwise. Changes nothing.
  std::optional<bool> quick_listed(const IgnoreMemo& memo) const {
    if (!steady_ || !steady_path_known_ || !stamp_fresh_ || !stamp_.exists) return std::nullopt;
    if (loaded_for_ != file_generation_ || memo.entries_generation != entries_generation_)
      return std::nullopt;
    return memo.listed;
  }
  // How long a stamp of the file is taken as current outside a steady scan.
  static constexpr std::chrono::milliseconds kRecheckInterval{10};

 private:
  // The ignore file of a section (see check()).
  const std::filesystem::path& file_for(const Session& session, const Value& section);
  // The file's stamp, taken anew when it is not fresh.
  const FileStamp& fresh_stamp();
  void load_if_changed(Session& session, const std::filesystem::path& file, const FileStamp& stamp);

  // One generation per source of change: of what is known about the file (its path or its
  // stamp changed; bumped by file_for and fresh_stamp), and of the entries (bumped when they are
  // loaded; the memos hold it). The entries were last compared with the file at generation
  // loaded_for_.
  std::uint64_t file_generation_ = 1;
  std::uint64_t loaded_for_ = 0;
  std::uint64_t entries_generation_ = unique_generation();

  // file_for's memory: what the path was made from, and the path.
  std::string for_app_folder_;
  std::string for_project_;
  Kind for_section_kind_ = Kind::None;
  const Symbol* for_section_symbol_ = nullptr;
  std::string for_section_text_;
  bool for_valid_ = false;
  std::filesystem::path for_path_;

  // The stamp of for_path_ and when it was taken.
  FileStamp stamp_;
  std::chrono::steady_clock::time_point stamp_at_;
  bool stamp_fresh_ = false;

  // The entries (folded names joined by blanks) and the state of the file they were read from.
  HashedTextSet entries_;
  std::filesystem::path loaded_path_;
  FileStamp loaded_stamp_;
  bool loaded_ = false;

  // The missing ignore file last reported and the XML file it was reported for.
  std::optional<std::pair<std::string, std::string>> reported_missing_;

  bool steady_ = false;
  bool steady_path_known_ = false;  // check() made the path since the steady scan began
};

// The entries of the unknown list with their places in it, so that a chain met again is found
// without a scan of the list. They are taken anew from the list at the start of each parse and
// whenever the list's length is not what they last saw (the window removes entries; a file reset
// clears the list).
class UnknownChains {
 public:
  // Appends the stack's bracketed entry to the list unless the list holds it; the entry when it
  // was appended. With `known_index` given, a chain the list already holds sets it to the
  // entry's place (1-based); it is left alone otherwise.
  std::optional<std::string> add(std::vector<std::string>& list,
                                 const std::vector<std::string>& stack,
                                 std::size_t* known_index = nullptr);
  void check_again() { synced_ = false; }
  // True once, when the list reached kListedBytesCap and a chain was left out: the caller says
  // so once. A document with a value at every level of a deep nesting would otherwise list as
  // many chains as it has levels, each as long as its depth: memory growing with the square of
  // the input.
  bool take_cap_notice() { return std::exchange(cap_notice_, false); }
  static constexpr std::size_t kListedBytesCap = 16u << 20;

 private:
  void sync(const std::vector<std::string>& list);

  using Places = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;
  Places entries_;  // bracketed entries -> their places in the list (1-based)
  // Stacks (each name with its length before it) whose entry is known to be in the list since
  // the last sync, with the entry's place: a chain met again needs no bracketed text.
  Places seen_stacks_;
  std::size_t deepest_seen_ = 0;  // the most names of a stack in seen_stacks_
  std::string stack_key_;
  std::size_t synced_size_ = 0;
  bool synced_ = false;
  std::size_t listed_bytes_ = 0;  // the entries and stacks held since the last sync
  bool full_ = false;
  bool cap_notice_ = false;
};

// The ignore file of a section in the open project.
std::filesystem::path ignore_file_path(const Session& session, const Value& section);
// Makes the next ignore check look at the file again (after the program wrote an ignore file).
void ignore_files_changed(Session& session);

// tree-is-in-ignore-list?: the ignore check and, for a chain that is not ignored, its record in
// the unknown list (and the window's list).
bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            const Value& value);
// The same with the stack's ignore key given (the names folded and joined by single blanks).
bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            std::string_view folded_key, const Value& value);
// The same with the key's hash at hand, for a string value given by its text, with the
// Session's parser runtime.
struct ParserRuntime;
bool tree_is_in_ignore_list(Session& session, ParserRuntime& runtime,
                            const std::vector<std::string>& stack, const HashedText& folded_key,
                            std::string_view value_text, IgnoreMemo* memo = nullptr);
// The ignore key of a stack: its names folded one by one and joined by single blanks.
std::string ignore_key(const std::vector<std::string>& stack);

}  // namespace lorvane
