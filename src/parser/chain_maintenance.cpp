/*
 * Moves entries out of the session's unknown chain list, either into the matching rules or into an
 * ignore file, and rewrites the whole file behind the one that changed. Both moves check the
 * 1-based selection first, take their own text of the entry while it is still listed, and then let
 * remove_from_unknow_list update session and window together. The ignore editor's load and save
 * work on alias_section_name, whereas add_chain_to_ignore works on section_name. Each write of an
 * ignore file is followed by ignore_files_changed.
 */
#include "parser/chain_maintenance.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "parser/ignore_list.h"
#include "project/project_paths.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ProjectPaths paths_of(const Session& session) {
  return project_paths(session.folders, session.project_state.project_name.value_or(""));
}

}  // namespace

// An index outside 1..size is ignored. The window's line goes by the same number, so the two lists
// must match entry for entry before the call.
void remove_from_unknow_list(Session& session, std::size_t index) {
  auto& list = session.parser_state.unknown_tag_list;
  if (index < 1 || index > list.size()) return;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index - 1));
  if (session.ui) {
    session.ui->remove_unknown_chain_line(index);
    if (list.empty()) session.ui->set_message_line("");
  }
}

MaybeError save_tags_matching_rules(Session& session) {
  if (!session.project_state.project_name) return make_error(ErrorId::ProjectNotOpen);
  Value pairs = pairs_from_map(session.project_state.tags_matching_rules);
  mark_new_lines(pairs.as_block(), 2);
  return save(paths_of(session).rule_file(RuleFile::TagsMatching), pairs);
}

bool add_tag_chain_to_rules(Session& session, std::string_view key_field_text,
                            std::optional<std::size_t> selected_index) {
  std::string key_text(strip_blanks(key_field_text));
  auto& state = session.parser_state;
  // The length is tested before the prefixes go: "a" is refused here, while "-a" passes and
  // becomes "a" below.
  if (key_text.size() <= 1 || !selected_index || *selected_index < 1 ||
      *selected_index > state.unknown_tag_list.size())
    return false;
  // At most one of each is removed, in this order: "-~name" becomes "name", but "~-name" keeps its
  // "-".
  if (key_text.front() == '-') key_text.erase(0, 1);
  if (!key_text.empty() && key_text.front() == '~') key_text.erase(0, 1);
  if (!is_valid_name(key_text)) {
    session.console.line("[ERROR] Not a template key:", key_text);
    return false;
  }
  const Value key = Value::word(key_text);
  // Taken before remove_from_unknow_list erases the entry it is made from.
  const std::string chain = chain_text_of_bracketed(state.unknown_tag_list[*selected_index - 1]);

  Value& rules = session.project_state.tags_matching_rules;
  if (!rules.is_map()) rules = Value::empty_map();
  if (rules.as_map().empty()) {
    rules.as_map().put(state.section_name, Value::empty_map());
    session.console.line("Chain was added to tags-matching-rules:", chain);
  }
  // A section may still be held as a block of pairs; it is turned into a map and put back, so that
  // the key can be added to it.
  Value section = rules.as_map().get(state.section_name);
  if (!section.is_map()) {
    // A section the rules do not know yet gets its map here.
    section = section.is_block() ? map_from_pairs(section) : Value::empty_map();
    rules.as_map().put(state.section_name, section);
  }
  Value chains = section.as_map().get(key);
  if (!chains.is_block() || chains.as_block().empty()) {
    chains = Value::empty_block();
    section.as_map().put(key, chains);
  }
  // Nothing puts `chains` back after this push, so the step relies on copies of a block value
  // sharing one block.
  chains.as_block().push_back(Value::string(chain));
  // Every chain list of every section held as a map is marked again, not just the one that grew,
  // since the save writes them all.
  for (auto& s : rules.as_map().entries()) {
    if (!s.value.is_map()) continue;
    for (auto& k : s.value.as_map().entries()) {
      if (k.value.is_block()) mark_new_lines(k.value.as_block(), 1);
    }
  }
  remove_from_unknow_list(session, *selected_index);
  // A failed save is only reported: the chain stays in the rules in memory, the entry stays
  // removed, and the result is still true.
  if (auto error = save_tags_matching_rules(session)) {
    session.console.line("[ERROR] tags-matching-rules not saved:", error->message());
  }
  return true;
}

void add_chain_to_ignore(Session& session, std::optional<std::size_t> selected_index) {
  session.console.line("add-chain-to-ignore");
  if (!session.project_state.project_name) {
    session.console.line("Calling add-chain-to-ignore. Project not openned");
    return;
  }
  auto& list = session.parser_state.unknown_tag_list;
  if (!selected_index || *selected_index < 1 || *selected_index > list.size()) return;
  // A copy, because the erase below would leave a reference dangling.
  const std::string entry = list[*selected_index - 1];
  const auto file = ignore_file_path(session, session.parser_state.section_name);
  std::error_code ec;
  std::string text;
  // A missing file does not stop the move: text stays empty and the write below creates the file
  // with this one entry.
  if (!std::filesystem::exists(file, ec)) {
    session.console.line("[ERROR] full path for ignore file do not exists:", file.string());
  } else {
    text = read_whole(file);
  }
  // Both lists keep the same order and length.
  remove_from_unknow_list(session, *selected_index);
  // Without this, a file ending in "[a]" with no line end would take the entry "[b]" on the same
  // line, as "[a][b]".
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += entry;
  text += '\n';
  std::filesystem::create_directories(file.parent_path(), ec);
  if (auto error = write_file_atomically(file, text)) {
    session.console.line("[ERROR] Ignore file not written:", error->message());
  }
  ignore_files_changed(session);
}

std::optional<std::string> copy_ignore_chain_as_string(const Session& session,
                                                       std::optional<std::size_t> selected_index) {
  const auto& list = session.parser_state.unknown_tag_list;
  if (!selected_index || *selected_index < 1 || *selected_index > list.size()) return std::nullopt;
  return list[*selected_index - 1];
}

std::vector<std::string> load_ignores_to_text_list_for_selected_section(Session& session) {
  std::vector<std::string> entries;
  const auto file = ignore_file_path(session, session.parser_state.alias_section_name);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return entries;
  std::string problem;
  const auto read = read_ignore_entries(read_whole(file), &problem);
  // An unreadable list gives the same empty result as a missing file; only the console line tells
  // them apart.
  if (!read) {
    session.console.line("[ERROR] Ignore file can not be read:", file.string() + ": " + problem);
    return entries;
  }
  for (const auto& names : *read) entries.push_back(bracketed_chain(names));
  return entries;
}

MaybeError save_changed_ignores_files(Session& session, const std::vector<std::string>& entries) {
  if (!session.project_state.project_name) return make_error(ErrorId::ProjectNotOpen);
  std::string text;
  for (const auto& e : entries) text += e + "\n";
  MaybeError error = write_file_atomically(
      ignore_file_path(session, session.parser_state.alias_section_name), text);
  // Runs after a failed write too, which is why the error is held and returned last.
  ignore_files_changed(session);
  return error;
}

}  // namespace lorvane
