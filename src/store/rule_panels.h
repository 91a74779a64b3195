// What a section panel of the rule editors means: each function takes the texts of the panel's
// fields, as the user left them, and gives the section's new content for the rule file's
// generator. The window only collects the texts and passes the result on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace lorvane {

// One row of an editor panel: the key field's text and the value field's text.
struct PanelRow {
  std::string key;
  std::string value;
};

// Grow rules: rows whose key is not empty and holds no blank and whose trimmed value is not
// empty; the key as a word, the value as a block of texts (the pieces between single blanks).
// A repeated key keeps its first place and its last value.
Value read_grow_rules_panel(const std::vector<PanelRow>& rows);

// Database constraints: the trimmed key as a word, the value as a block of words (each
// blank-separated piece); rows with an empty key or value, or a key that is not a name, are
// left out. A repeated key keeps its first place and its last value.
Value read_db_constraints_panel(const std::vector<PanelRow>& rows);

// Injection rules: inject-tag-to-every-children and enumerate-nodes read from their fields
// (empty when a field is empty or a single blank), then injection-tag-and-recipients from the
// inner rows whose both texts are not empty; keys of `current` (the section as stored) that the
// editor does not show are kept after them. A field that does not read leaves the key empty and
// is named in `problems`.
struct InjectionPanel {
  std::string inject_tag_to_every_children;
  std::string enumerate_nodes;
  std::vector<PanelRow> recipients;
};
Value read_injection_rules_panel(const InjectionPanel& panel, const Value& current,
                                 std::vector<std::string>* problems = nullptr);

// Tag casting: integer-list, float-list and bool-list, each a block of the row's action and the
// words of its field; keys of `current` other than these three are kept after them.
struct CastingPanel {
  std::string integer_list;
  std::string float_list;
  std::string bool_list;
};
Value read_tag_casting_panel(const CastingPanel& panel, const Value& current);

// The value field's text of a rule: the Form of the value (a block of texts shows the texts
// separated by blanks).
std::string panel_field_text(const Value& value);

// The three casting keys with their actions, in the editor's order.
struct CastingRow {
  const char* key;
  const char* action;  // the action block's words
};
const std::vector<CastingRow>& tag_casting_rows();

}  // namespace lorvane

namespace lorvane {

// The key name a text selection points at: the text that begins at the selection's start and is
// as many characters long as its end position counted from 1 (so a selected key normally reaches
// the ":" after it), up to its first ":". `start` and `end` are 0-based character (code point)
// positions, `end` just past the selection. Nothing when that text holds no ":", nothing is
// selected, or the selection lies outside the text.
std::optional<std::string> key_name_from_selection(std::string_view text, std::size_t start,
                                                   std::size_t end);

}  // namespace lorvane
