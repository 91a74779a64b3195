/*
 * Keeps the section and subsection chosen for one document so that later ones with the same file
 * pattern or parent folder can take them over. Storing and restoring derive the key from the
 * current path through the same helpers, which is what makes the two sides meet. The maps and the
 * current choice sit in parser-state, so a store must follow the detection that set the choice,
 * and a hit overwrites that choice.
 */
#include "detect/morphology_memory.h"

#include <optional>
#include <string>

#include "detect/file_name_rules.h"
#include "detect/names_text.h"

namespace lorvane {

namespace {

// Gives a writable reference because the key functions change backslashes in the stored path
// itself. An absent path would become an empty one here, so the callers test for it first.
std::string& path_text(Session& session) {
  auto& path = session.parser_state.file_full_path;
  if (!path) path.emplace();
  return *path;
}

std::optional<std::string> current_pattern(Session& session) {
  if (!session.parser_state.file_full_path) return std::nullopt;
  return extract_file_name_pattern(path_text(session));
}

std::optional<std::string> current_folder(Session& session) {
  if (!session.parser_state.file_full_path) return std::nullopt;
  return get_file_parent_folder_name(path_text(session));
}

// Both names are needed: half a choice is not remembered.
bool choice_is_set(const ParserState& state) {
  return !state.section_name.is_none() && !state.sub_section_name.is_none();
}

void store_choice(Value& memory, const std::string& key, const ParserState& state) {
  Value entry = Value::empty_map();
  entry.as_map().put("section", state.section_name);
  entry.as_map().put("sub-section", state.sub_section_name);
  // The key is made a word here and in restore_choice; the two must stay alike for a lookup to
  // hit.
  memory.as_map().put(Value::word(key), entry);
}

// Selects the choice stored under `key`, printing `found_label` and the names; false when the
// memory has no such key.
bool restore_choice(Session& session, const Value& memory, const std::optional<std::string>& key,
                    std::string_view found_label) {
  if (!key) return false;
  const Value* entry = memory.as_map().find(Value::word(*key));
  // On a miss the current names stay untouched, so another memory can be tried.
  if (!entry || !entry->is_map()) return false;
  ParserState& state = session.parser_state;
  state.section_name = entry->as_map().get("section");
  state.sub_section_name = entry->as_map().get("sub-section");
  session.console.line(found_label, names_text(state.section_name, state.sub_section_name));
  return true;
}

}  // namespace

void remember_file_pattern_morphology_type(Session& session) {
  const std::optional<std::string> pattern = current_pattern(session);
  session.console.line("Detected file pattern:", pattern ? *pattern : "none");
  ParserState& state = session.parser_state;
  if (pattern && choice_is_set(state)) store_choice(state.files_pattern_names_map, *pattern, state);
}

void remember_morpology_section_for_folder(Session& session) {
  session.console.line("remember-morpology-section-for-folder");
  const std::optional<std::string> folder = current_folder(session);
  ParserState& state = session.parser_state;
  if (folder && choice_is_set(state)) store_choice(state.folders_morphology, *folder, state);
}

bool check_if_file_pattern_name_have_know_morphology(Session& session) {
  return restore_choice(session, session.parser_state.files_pattern_names_map,
                        current_pattern(session), "File pattern name. Known morphology:");
}

bool restore_morpology_section_for_folder(Session& session) {
  return restore_choice(session, session.parser_state.folders_morphology, current_folder(session),
                        "Folder name. Known morphology:");
}

bool if_known_morphology(Session& session) {
  // A pattern hit returns at once, so the folder's entry serves only files whose pattern gave no
  // hit.
  if (check_if_file_pattern_name_have_know_morphology(session)) return true;
  session.console.line("Unknown file pattern name");
  if (restore_morpology_section_for_folder(session)) return true;
  session.console.line("Unknown morphology for folder");
  return false;
}

}  // namespace lorvane
