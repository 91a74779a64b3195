// Rule maintenance after a parse: filing an unknown tag chain under a template key of the
// matching rules, or into the section's ignore file, and the ignore editor's load and save. The
// window passes in what the user selected and typed; these operations change the Session and
// the project files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace lorvane {

// add-tag-chain-to-rules: files the selected unknown entry (1-based) under the key typed in the
// key field ("-" and then "~" are removed from its front). Returns true when the chain was
// added, so the window empties the key field.
bool add_tag_chain_to_rules(Session& session, std::string_view key_field_text,
                            std::optional<std::size_t> selected_index);

// save-tags-matching-rules: "tags-matching-rules.lvb", each section a key and its map.
MaybeError save_tags_matching_rules(Session& session);

// remove-from-unknow-list: removes entry `index` (1-based) from the unknown list and the
// window's list.
void remove_from_unknow_list(Session& session, std::size_t index);

// add-chain-to-ignore: appends the selected unknown entry to the current section's ignore file.
void add_chain_to_ignore(Session& session, std::optional<std::size_t> selected_index);

// copy-ignore-chain-as-string: the bracketed text of the selected entry, for the clipboard;
// nothing when no entry is selected.
std::optional<std::string> copy_ignore_chain_as_string(const Session& session,
                                                       std::optional<std::size_t> selected_index);

// load-ignores-to-text-list-for-selected-section: the entries of the ignore file of
// parser-state/alias-section-name in bracketed form (empty when there is no file).
std::vector<std::string> load_ignores_to_text_list_for_selected_section(Session& session);

// save-changed-ignores-files: writes the edited entries back, one per line.
MaybeError save_changed_ignores_files(Session& session, const std::vector<std::string>& entries);

}  // namespace lorvane
