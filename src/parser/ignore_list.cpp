/*
 * Decides whether a chain of names counts as ignored for the current section and, when it does
 * not, notes it in the session's unknown list. The tree_is_in_ignore_list overloads bring their
 * arguments to one shape for ignore_check, which asks IgnoreFileCache and then, for a chain not
 * found in an existing file, UnknownChains. The cache works in stages: path, stamp, entries, and
 * generation counters tell each stage whether the one before it moved. Both objects live in the
 * ParserRuntime and carry state from value to value, while the list of unknown chains itself
 * belongs to the parser state and may be changed elsewhere.
 */
#include "parser/ignore_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>

#include "parser/parser_runtime.h"
#include "project/project_paths.h"
#include "store/notation.h"
#include "store/notation_text.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

// File entries and stacks both get their keys here. A key that a caller passes in ready-made must
// be built the same way, or the lookup misses.
std::string folded_key(const std::vector<std::string>& names) {
  std::string key;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) key += ' ';
    key += fold_case(names[i]);
  }
  return key;
}

// The entry must be a block, since as_block is called without a test; read_ignore_entries sees to
// that.
std::vector<std::string> names_of(const Value& entry) {
  std::vector<std::string> names;
  for (const auto& v : entry.as_block().values()) names.push_back(form(v));
  return names;
}

}  // namespace

std::string bracketed_chain(const std::vector<std::string>& stack) {
  // What the notation writes for a block of these strings, without making the block.
  std::string out = "[";
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) out += ' ';
    notation::append_quoted_text(out, stack[i]);
  }
  out += ']';
  return out;
}

// The list's length is the one sign of an outside change. Replacing an entry without changing the
// length goes unnoticed until check_again.
void UnknownChains::sync(const std::vector<std::string>& list) {
  if (synced_ && synced_size_ == list.size()) return;
  entries_.clear();
  // Places count from 1, leaving 0 free to mean "not known". emplace keeps the first place of a
  // duplicate: for A, B, A the entry A stays at 1.
  for (std::size_t i = 0; i < list.size(); ++i) entries_.emplace(list[i], i + 1);
  // The remembered stacks hold places too, and a removal from the list may have shifted them.
  seen_stacks_.clear();
  deepest_seen_ = 0;
  listed_bytes_ = 0;
  // Twice the size, because the text is held both in the list and as a key of entries_.
  for (const auto& entry : list) listed_bytes_ += 2 * entry.size();
  full_ = listed_bytes_ >= kListedBytesCap;
  synced_size_ = list.size();
  synced_ = true;
}

std::optional<std::string> UnknownChains::add(std::vector<std::string>& list,
                                              const std::vector<std::string>& stack,
                                              std::size_t* known_index) {
  sync(list);
  // Past the cap nothing is listed; only a repeat of a listed chain is still looked up, for a
  // caller that wants its place. A stack deeper than any listed one cannot be listed.
  if (full_ && (known_index == nullptr || stack.size() > deepest_seen_)) return std::nullopt;
  // The length before each name keeps the borders apart: ("ab", "c") and ("a", "bc") would
  // otherwise both give "abc". The string is a member so that its capacity is reused from call to
  // call.
  stack_key_.clear();
  for (const auto& name : stack) {
    const auto size = static_cast<std::uint32_t>(name.size());
    stack_key_.append(reinterpret_cast<const char*>(&size), sizeof size);
    stack_key_ += name;
  }
  if (const auto seen = seen_stacks_.find(std::string_view(stack_key_));
      seen != seen_stacks_.end()) {
    if (known_index != nullptr) *known_index = seen->second;
    return std::nullopt;
  }
  if (full_) return std::nullopt;
  std::string entry = bracketed_chain(stack);
  // The new entry would be held twice and the stack key once. The first chain that does not fit
  // closes the list, so later, shorter chains are left out too, until sync counts again.
  if (listed_bytes_ + 2 * entry.size() + stack_key_.size() > kListedBytesCap) {
    full_ = true;
    cap_notice_ = true;
    return std::nullopt;
  }
  // The place is the one push_back below will give the entry. If the text was already listed, the
  // older place stays and is what the stack is remembered with.
  const auto [place, added] = entries_.emplace(entry, list.size() + 1);
  seen_stacks_.emplace(stack_key_, place->second);
  deepest_seen_ = std::max(deepest_seen_, stack.size());
  if (!added) {
    if (known_index != nullptr) *known_index = place->second;
    return std::nullopt;
  }
  listed_bytes_ += 2 * entry.size() + stack_key_.size();
  list.push_back(entry);
  // Without this the next call would take our own append for an outside change and rebuild
  // everything.
  synced_size_ = list.size();
  return entry;
}

std::string chain_text_of_bracketed(std::string_view bracketed) {
  std::string text(bracketed);
  if (const auto p = text.find('['); p != std::string::npos) text.erase(p, 1);
  if (const auto p = text.find(']'); p != std::string::npos) text.erase(p, 1);
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

std::string unknown_chain_log_line(std::string_view bracketed) {
  std::string chain;
  const ReadResult r = read_as_block(bracketed);
  // The expected shape is an outer block holding the entry's block as its sole value. Anything
  // else falls back to stripping the text.
  const bool names = r.ok() && r.value.is_block() && r.value.as_block().size() == 1 &&
                     r.value.as_block().values()[0].is_block();
  if (names) {
    for (const Value& name : r.value.as_block().values()[0].as_block().values())
      chain += (chain.empty() ? "" : " ") + form(name);
  } else {
    chain = chain_text_of_bracketed(bracketed);
  }
  // Written piece by piece between line breaks, each piece as a string without one (always in
  // double quotes), so that braces never make the entry span lines.
  std::string line = "\"";
  std::size_t start = 0;
  while (true) {
    const std::size_t end = chain.find('\n', start);
    const std::string piece = notation::quoted_text(std::string_view(chain).substr(
        start, end == std::string::npos ? std::string::npos : end - start));
    // The piece comes with its two quotes; they are cut here because the whole line gets one pair.
    // A name of a, line break, b thus ends up as a^/b.
    line.append(piece, 1, piece.size() - 2);
    if (end == std::string::npos) break;
    line += "^/";
    start = end + 1;
  }
  return line + "\"";
}

std::optional<std::vector<std::vector<std::string>>> read_ignore_entries(std::string_view text,
                                                                         std::string* problem) {
  const ReadResult r = read_as_block(text);
  if (!r.ok()) {
    if (problem) *problem = r.error->text();
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> entries;
  const auto& values = r.value.as_block().values();
  // With no block among the values, the outer block itself is the entry. An empty text gives no
  // entries rather than one empty entry, and loose values next to blocks are skipped.
  const bool one_entry =
      values.size() > 0 &&
      std::none_of(values.begin(), values.end(), [](const Value& v) { return v.is_block(); });
  if (one_entry) {
    entries.push_back(names_of(r.value));
    return entries;
  }
  for (const auto& v : values) {
    if (v.is_block()) entries.push_back(names_of(v));
  }
  return entries;
}

FileStamp stamp_of(const std::filesystem::path& file) {
  FileStamp stamp;
  struct stat st {};
  // Any failure of stat, not just a missing file, leaves the default stamp with exists false.
  if (::stat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.regular = S_ISREG(st.st_mode);
  // As std::filesystem::file_size: no size for anything but a regular file.
  stamp.size =
      stamp.regular ? static_cast<std::uintmax_t>(st.st_size) : static_cast<std::uintmax_t>(-1);
  stamp.mtime_seconds = st.st_mtim.tv_sec;
  // The nanoseconds tell apart two saves of equal size within one second, where the file system
  // records them.
  stamp.mtime_nanoseconds = st.st_mtim.tv_nsec;
  return stamp;
}

void IgnoreFileCache::load_if_changed(Session& session, const std::filesystem::path& file,
                                      const FileStamp& stamp) {
  if (loaded_ && loaded_path_.native() == file.native() && stamp == loaded_stamp_) return;
  entries_.clear();
  // A new generation outdates every memo made from the old entries, even when the read below
  // fails.
  entries_generation_ = unique_generation();
  loaded_path_ = file;
  // Path and stamp are stored before the read, so a file that does not read leaves the entries
  // empty and is not tried again until it changes.
  loaded_stamp_ = stamp;
  loaded_ = true;
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string problem;
  if (const auto entries = read_ignore_entries(text, &problem)) {
    for (const auto& e : *entries) entries_.insert(folded_key(e));
  } else {
    session.console.line("[ERROR] Ignore file can not be read:", file.string() + ": " + problem);
  }
}

const FileStamp& IgnoreFileCache::fresh_stamp() {
  if (steady_ && stamp_fresh_) return stamp_;
  const auto now = std::chrono::steady_clock::now();
  if (!stamp_fresh_ || now - stamp_at_ >= kRecheckInterval) {
    stamp_ = stamp_of(for_path_);
    stamp_at_ = now;
    stamp_fresh_ = true;
    // Raised even when the new stamp equals the old one. check then runs load_if_changed, which
    // finds nothing new and leaves entries_generation_ alone, so memos survive a recheck.
    ++file_generation_;
  }
  return stamp_;
}

IgnoreFileCache::Check IgnoreFileCache::check(Session& session, const Value& section,
                                              const HashedText& key, IgnoreMemo* memo) {
  Check result;
  if (!steady_ || !steady_path_known_) {
    file_for(session, section);
    // Outside a steady scan this stays false, so the path is compared again at every call.
    steady_path_known_ = steady_;
  }
  // Points into the cache, so it is good until file_for next changes the path; ignore_check uses
  // it at once.
  result.file = &for_path_;
  const FileStamp& stamp = fresh_stamp();
  result.exists = stamp.exists;
  if (!result.exists) return result;
  // The entries were compared with the file as it is known now already.
  if (loaded_for_ != file_generation_) {
    load_if_changed(session, for_path_, stamp);
    loaded_for_ = file_generation_;
  }
  // Just the generation is compared, not the key: a memo must always be passed with the key it was
  // made for.
  if (memo && memo->entries_generation == entries_generation_) {
    result.listed = memo->listed;
    return result;
  }
  result.listed = entries_.find(key) != entries_.end();
  if (memo) *memo = {entries_generation_, result.listed};
  return result;
}

const std::filesystem::path& IgnoreFileCache::file_for(const Session& session,
                                                       const Value& section) {
  const std::string& app_folder = session.folders.app_data_folder.native();
  // No open project and an empty project name count as the same, as they do in ignore_file_path.
  const std::string_view project = session.project_state.project_name
                                       ? std::string_view(*session.project_state.project_name)
                                       : std::string_view();
  const bool symbol = section.has_symbol();
  // A section word (the usual case) is told by its symbol, without writing its text.
  if (for_valid_ && symbol && for_section_symbol_ == &section.symbol() &&
      for_section_kind_ == section.kind() && for_app_folder_ == app_folder &&
      for_project_ == project)
    return for_path_;
  // Words and none leave the text empty; the kind and the symbol tell them apart from a section
  // whose text is really empty.
  const std::string text = symbol || section.is_none() ? std::string() : form(section);
  const bool same = for_valid_ && for_app_folder_ == app_folder && for_project_ == project &&
                    for_section_kind_ == section.kind() &&
                    (symbol ? for_section_symbol_ == &section.symbol() : for_section_text_ == text);
  if (same) return for_path_;
  for_app_folder_ = app_folder;
  for_project_ = std::string(project);
  for_section_kind_ = section.kind();
  for_section_symbol_ = symbol ? &section.symbol() : nullptr;
  for_section_text_ = text;
  std::filesystem::path path = ignore_file_path(session, section);
  // Different inputs can lead to the same path, and then the stamp and the entries stay in use.
  if (!for_valid_ || path.native() != for_path_.native()) {
    // Another file: its stamp is to be taken.
    for_path_ = std::move(path);
    stamp_fresh_ = false;
    ++file_generation_;
  }
  for_valid_ = true;
  return for_path_;
}

std::filesystem::path ignore_file_path(const Session& session, const Value& section) {
  const ProjectPaths paths =
      project_paths(session.folders, session.project_state.project_name.value_or(""));
  return paths.ignore_file(section.is_none() ? "none" : form(section));
}

void ignore_files_changed(Session& session) {
  // This drops the stamp alone; the entries are read again if the new stamp differs.
  parser_runtime(session).ignore_cache.check_again();
  parser_runtime(session).ignore_cache.forget_reported_missing();
}

bool IgnoreFileCache::report_missing(const std::filesystem::path& file,
                                     const std::optional<std::string>& xml_file) {
  // The conditional yields a temporary string in both cases, and the reference keeps it alive to
  // the end of the function.
  const std::string& xml = xml_file ? *xml_file : std::string();
  if (reported_missing_ && reported_missing_->first == file.native() &&
      reported_missing_->second == xml)
    return false;
  // One pair is remembered, so files A, B, A in turn are reported three times.
  reported_missing_.emplace(file.native(), xml);
  return true;
}

namespace {

// Records a chain that is neither matched nor ignored in the unknown list (and the window's).
template <typename ShownText>
void record_unknown(Session& session, ParserRuntime& runtime, const std::vector<std::string>& stack,
                    const ShownText& shown_text) {
  auto& state = session.parser_state;
  // Only a window is told of a chain met again.
  std::size_t known_index = 0;
  // Without a window no place is asked for, which lets add return at once when the list is full.
  if (const auto entry = runtime.unknown_chains.add(state.unknown_tag_list, stack,
                                                    session.ui ? &known_index : nullptr)) {
    if (session.ui) {
      const std::string text = shown_text();
      session.ui->add_unknown_chain_line(*entry + ": " + std::string(utf8_substr(text, 0, 45)));
    }
  } else if (known_index != 0) {
    // A place other than 0 implies a window, because add was given the address just in that case.
    session.ui->count_unknown_chain_again(known_index);
  } else if (runtime.unknown_chains.take_cap_notice()) {
    session.console.line("[WARNING] Unknown tag chains past 16 MB are not listed");
  }
}

template <typename ShownText>
bool ignore_check(Session& session, ParserRuntime& runtime, const std::vector<std::string>& stack,
                  const HashedText& key, const ShownText& shown_text, IgnoreMemo* memo = nullptr) {
  auto& state = session.parser_state;
  const IgnoreFileCache::Check check =
      runtime.ignore_cache.check(session, state.section_name, key, memo);
  if (!check.exists) {
    if (runtime.ignore_cache.report_missing(*check.file, state.file_full_path))
      session.console.line("[ERROR] Path do not exits:", check.file->string());
    // A missing file gives false before skip_unknown_tags is looked at, and the chain is not
    // recorded.
    return false;
  }
  if (check.listed) return true;
  // With this setting an unlisted chain is answered as if it were ignored and stays out of the
  // unknown list.
  if (state.skip_unknown_tags) return true;
  record_unknown(session, runtime, stack, shown_text);
  return false;
}

}  // namespace

std::string ignore_key(const std::vector<std::string>& stack) {
  return folded_key(stack);
}

bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            std::string_view key, const Value& value) {
  // The value's text is made by a callable, so it is written out just when a newly listed chain is
  // shown in a window.
  return ignore_check(session, parser_runtime(session), stack, hashed(key),
                      [&value] { return value.is_string() ? value.as_string() : form(value); });
}

bool tree_is_in_ignore_list(Session& session, ParserRuntime& runtime,
                            const std::vector<std::string>& stack, const HashedText& key,
                            std::string_view value_text, IgnoreMemo* memo) {
  return ignore_check(
      session, runtime, stack, key, [value_text] { return std::string(value_text); }, memo);
}

bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            const Value& value) {
  // The temporary key lives until the call returns, which the view taken of it relies on.
  return tree_is_in_ignore_list(session, stack, folded_key(stack), value);
}

}  // namespace lorvane
