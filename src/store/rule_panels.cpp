/*
 * Turns the raw texts of editor panels into section blocks that alternate a set-word key with its
 * value. Rows that do not qualify are skipped, and put_pair merges repeated keys. The injection
 * and casting readers write their fixed keys first and then call keep_other_keys, so that stored
 * keys the panel does not show survive an edit. A separate helper at the end finds a key name from
 * a text selection, counting in characters rather than bytes.
 */
#include "store/rule_panels.h"

#include <string_view>

#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

bool holds_blank(std::string_view text) {
  return text.find_first_of(" \t\r\n") != std::string_view::npos;
}

// Puts key/value into a key/value block: a repeated key keeps its place, takes the new value.
void put_pair(Value& block, const Value& key, Value value) {
  auto& values = block.as_block().values();
  // Keys stand at even positions, so the walk goes in steps of two; the bound also keeps a last
  // key without a value from being read as a pair.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (equal(values[i], key)) {
      values[i + 1] = std::move(value);
      return;
    }
  }
  values.push_back(key);
  values.push_back(std::move(value));
}

// A field read as a block: empty for an empty field or a single blank; nothing when it does
// not read.
std::optional<Value> field_block(const std::string& text) {
  if (text.empty() || text == " ") return Value::empty_block();
  ReadResult r = read_as_block(text);
  if (!r.ok()) return std::nullopt;
  return r.value;
}

// Appends the pairs of `current` whose keys are not in `shown`.
void keep_other_keys(Value& out, const Value& current, std::initializer_list<const char*> shown) {
  // Names are compared without regard to case, and keys that are not words are dropped. Going
  // through put_pair as set-words means a key repeated in `current` ends up once, with its last
  // value.
  for_each_member(current, [&](const Value& key, const Value& value) {
    if (!key.has_symbol()) return;
    for (const char* name : shown)
      if (equal_ignoring_case(key.spelling(), name)) return;
    put_pair(out, key.with_kind(Kind::SetWord), value);
  });
}

}  // namespace

Value read_grow_rules_panel(const std::vector<PanelRow>& rows) {
  Value out = Value::empty_block();
  for (const PanelRow& row : rows) {
    // The key is tested as typed, not trimmed: a key with a blank before it drops the row, whereas
    // read_db_constraints_panel trims the key first.
    if (row.key.empty() || holds_blank(row.key) || !is_valid_name(row.key)) continue;
    const std::string_view value = strip_blanks(row.value);
    if (value.empty()) continue;
    std::vector<Value> texts;
    // Pieces stay texts even when they look like numbers: "10 20" gives a block of the strings
    // "10" and "20".
    for (auto& piece : blank_separated_pieces(value)) texts.push_back(Value::string(piece));
    put_pair(out, Value::set_word(row.key), Value::block(std::move(texts)));
  }
  return out;
}

Value read_db_constraints_panel(const std::vector<PanelRow>& rows) {
  Value out = Value::empty_block();
  for (const PanelRow& row : rows) {
    const std::string key(strip_blanks(row.key));
    const std::string_view value = strip_blanks(row.value);
    if (key.empty() || value.empty() || !is_valid_name(key)) continue;
    std::vector<Value> words;
    // One piece that is not a name rejects the whole row. put_pair is then not reached, so a value
    // from an earlier row with the same key stays in place.
    bool valid = true;
    for (auto& piece : blank_separated_pieces(value)) {
      if (!is_valid_name(piece)) {
        valid = false;
        break;
      }
      words.push_back(Value::word(piece));
    }
    if (!valid) continue;
    put_pair(out, Value::set_word(key), Value::block(std::move(words)));
  }
  return out;
}

Value read_injection_rules_panel(const InjectionPanel& panel, const Value& current,
                                 std::vector<std::string>* problems) {
  Value out = Value::empty_block();
  // Writes the key even when its text does not read, with an empty block, so the section has both
  // keys in the order of the calls below. `problems` may be null.
  const auto field = [&](const char* key, const std::string& text) {
    std::optional<Value> block = field_block(text);
    if (!block) {
      if (problems) problems->push_back(key);
      block = Value::empty_block();
    }
    out.as_block().values().push_back(Value::set_word(key));
    out.as_block().values().push_back(*block);
  };
  field("inject-tag-to-every-children", panel.inject_tag_to_every_children);
  field("enumerate-nodes", panel.enumerate_nodes);
  Value recipients = Value::empty_block();
  for (const PanelRow& row : panel.recipients) {
    const std::string tag(strip_blanks(row.key));
    // The value is not trimmed here: an empty one drops the row, but a single blank passes and
    // field_block turns it into an empty block.
    if (tag.empty() || row.value.empty() || !is_valid_name(tag)) continue;
    std::optional<Value> block = field_block(row.value);
    if (!block) {
      if (problems) problems->push_back(tag);
      // Unlike the two fields above, an unreadable recipient is left out altogether.
      continue;
    }
    put_pair(recipients, Value::set_word(tag), *block);
  }
  out.as_block().values().push_back(Value::set_word("injection-tag-and-recipients"));
  out.as_block().values().push_back(recipients);
  // This list has to name the keys written above. If one were missing, put_pair would find it in
  // `out` and replace the user's new value with the stored one.
  keep_other_keys(
      out, current,
      {"inject-tag-to-every-children", "enumerate-nodes", "injection-tag-and-recipients"});
  return out;
}

const std::vector<CastingRow>& tag_casting_rows() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<CastingRow> rows = {{"integer-list", "to-integer to-float"},
                                               {"float-list", "to-float"},
                                               {"bool-list", "reduce to-word"}};
  return rows;
}

Value read_tag_casting_panel(const CastingPanel& panel, const Value& current) {
  Value out = Value::empty_block();
  // Matched to tag_casting_rows() by position alone: the order must be the same, and a row added
  // there needs a text here, or the index runs past this array.
  const std::string* texts[] = {&panel.integer_list, &panel.float_list, &panel.bool_list};
  std::size_t i = 0;
  for (const CastingRow& row : tag_casting_rows()) {
    std::vector<Value> action;
    for (auto& piece : blank_separated_pieces(row.action)) action.push_back(Value::word(piece));
    std::vector<Value> tags;
    const std::string& text = *texts[i++];
    if (!(text.empty() || text == " ")) {
      // A piece that is not a name is skipped on its own; the other tags of the field remain.
      for (auto& piece : blank_separated_pieces(strip_blanks(text)))
        if (is_valid_name(piece)) tags.push_back(Value::word(piece));
    }
    out.as_block().values().push_back(Value::set_word(row.key));
    // The value is a block of two blocks, action then tags: "price qty" in the float-list field
    // gives [[to-float] [price qty]].
    out.as_block().values().push_back(
        Value::block({Value::block(std::move(action)), Value::block(std::move(tags))}));
  }
  keep_other_keys(out, current, {"integer-list", "float-list", "bool-list"});
  return out;
}

std::string panel_field_text(const Value& value) {
  return form(value);
}

}  // namespace lorvane

namespace lorvane {

namespace {

// The byte offset of character `n` of UTF-8 text (the text's size when it is shorter).
std::size_t byte_of_character(std::string_view text, std::size_t n) {
  // Each step takes one lead byte and then its continuation bytes, which have the form 10xxxxxx.
  // For "é:" and n = 1, `i` passes both bytes of "é" and stops at 2.
  std::size_t i = 0;
  while (i < text.size() && n > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

}  // namespace

std::optional<std::string> key_name_from_selection(std::string_view text, std::size_t start,
                                                   std::size_t end) {
  if (end <= start) return std::nullopt;
  const std::size_t from = byte_of_character(text, start);
  if (from >= text.size()) return std::nullopt;
  const std::string_view rest = text.substr(from);
  // The length is the end position counted from 1, so a key selected from the first character
  // reaches the ":" after it.
  const std::string_view taken = rest.substr(0, byte_of_character(rest, end + 1));
  const std::size_t colon = taken.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // A selection that starts on the ":" itself gives an empty name, not nullopt.
  return std::string(taken.substr(0, colon));
}

}  // namespace lorvane
