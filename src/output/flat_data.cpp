#include "output/flat_data.h"

#include <cstdint>
#include <unordered_map>

#include "parser/node_metrics.h"
#include "store/notation.h"

namespace lorvane {
namespace {

std::string key_name(const Value& key) {
  if (key.has_symbol()) return key.spelling();
  return form(key);
}

// A word that stands for a value (none, true, false) as that value; another word as it is.
Value evaluated_word(const Value& v) {
  const std::string& s = v.spelling();
  if (equal_ignoring_case(s, "none")) return Value::none();
  if (equal_ignoring_case(s, "true")) return Value::logic(true);
  if (equal_ignoring_case(s, "false")) return Value::logic(false);
  return v;
}

// Any value with the words that stand for values evaluated; inline, since most values are not
// words.
inline Value evaluated(const Value& v) {
  return v.is_word() ? evaluated_word(v) : v;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

class Flattener {
 public:
  Flattener(Session& session, DocumentAfterFlat after)
      : session_(session), empty_blocks_(after == DocumentAfterFlat::Emptied) {}

  MaybeError root(const Value& document) {
    if (auto e = add_row(form(session_.parser_state.sub_section_name), document)) return e;
    return walk(document, empty_blocks_ && document.holds_alone());
  }

  Value result() const { return flat_data_; }

 private:
  Session& session_;
  const bool empty_blocks_;
  Value flat_data_ = Value::empty_map();
  std::unordered_map<std::string, std::string> table_of_node_;  // folded node name -> table

  // `alone`: nothing but the way down from the root reaches `container`, so its blocks may be
  // let go (a block inside a shared block is reached from each holder of that block).
  MaybeError walk(const Value& container, bool alone) {
    MaybeError failure;
    for_each_member(container, [&](const Value& key, Value& value) {
      if (failure || !value.is_block()) return;
      const bool value_alone = alone && value.holds_alone();
      if (key.has_symbol()) {
        NodeTable& node = node_table(key.symbol());
        failure = add_row(*node.table, value, &node.blocks, value_alone);
      } else {
        failure = add_row(table_for(key_name(key)), value);
      }
      if (!failure) failure = walk(value, value_alone);
      // Its rows are made: its values go now rather than with the whole document, so the
      // document and its rows are not held at their full size together.
      if (!failure && value_alone) value.as_block().clear_all();
    });
    return failure;
  }

  const std::string& table_for(const std::string& node) {
    const std::string folded = fold_case(node);
    auto found = table_of_node_.find(folded);
    if (found == table_of_node_.end()) {
      found = table_of_node_.emplace(folded, get_parent_table_name(session_, node)).first;
    }
    return found->second;
  }

  // A member of a row: its key's symbol, and its evaluated value. The key becomes a word only
  // where a table's columns are made from it.
  struct Member {
    const Symbol* key;
    Value value;
  };
  std::vector<Member> members_;  // the row being built, reused from row to row

  // The "keys" and "values" blocks of a table's record, found once per table name.
  struct TableBlocks {
    BlockPtr keys;
    BlockPtr values;
  };
  std::unordered_map<std::string, TableBlocks> blocks_of_table_;

  // What a word key (by its folded id) leads to: the table's name, and its blocks once the
  // table has a row. Both point into the maps above, whose entries never move.
  struct NodeTable {
    const std::string* table = nullptr;
    const TableBlocks* blocks = nullptr;
  };
  std::unordered_map<std::uint32_t, NodeTable> table_of_symbol_;
  // The last word key's entry: the instances of one node mostly follow each other.
  std::uint32_t last_folded_id_ = 0;
  NodeTable* last_node_ = nullptr;

  // A word key's table, and that table's blocks, found once per folded spelling.
  NodeTable& node_table(const Symbol& key) {
    if (last_node_ && last_folded_id_ == key.folded_id) return *last_node_;
    auto [known, fresh] = table_of_symbol_.try_emplace(key.folded_id);
    if (fresh) known->second.table = &table_for(key.spelling);
    last_folded_id_ = key.folded_id;
    last_node_ = &known->second;
    return known->second;
  }

  // The scalar members of `container` as a map of them would hold them: word keys, and a key
  // that comes again (letter case ignored) keeps its first place and takes the later value.
  void collect_members(const Value& container) {
    members_.clear();
    for_each_member(container, [&](const Value& key, const Value& value) {
      if (value.is_block()) return;
      const Symbol* symbol = key.has_symbol() ? &key.symbol() : intern(form(key));
      for (auto& m : members_) {
        if (m.key->folded_id == symbol->folded_id) {
          m.value = evaluated(value);
          return;
        }
      }
      members_.push_back(Member{symbol, evaluated(value)});
    });
  }

  const TableBlocks& blocks_for(const std::string& table) {
    if (const auto known = blocks_of_table_.find(table); known != blocks_of_table_.end())
      return known->second;
    Map& tables = flat_data_.as_map();
    Value* record = tables.find(table);
    if (!record) {
      Value fresh = Value::empty_map();
      std::vector<Value> keys;
      for (const auto& m : members_) keys.push_back(Value::symbol_value(Kind::Word, m.key));
      fresh.as_map().put("keys", Value::block(std::move(keys)));
      fresh.as_map().put("values", Value::empty_block());
      tables.put(Value::word(table), fresh);
      record = tables.find(table);
    }
    TableBlocks blocks{record->as_map().find("keys")->block_ptr(),
                       record->as_map().find("values")->block_ptr()};
    return blocks_of_table_.emplace(table, std::move(blocks)).first->second;
  }

  // The usual row: the scalar members of `container` are, in order, the columns its table
  // has already, so none comes twice and the row is made without collecting them first. False,
  // with nothing added and `container` as it was, when they are not. With `take` (the container
  // is let go once its rows are made) the values move into the row instead of being copied.
  bool add_row_in_known_columns(const Value& container, const TableBlocks& blocks, bool take) {
    const std::vector<Value>& columns = blocks.keys->values();
    std::vector<Value> row;
    row.reserve(columns.size());
    bool fits = true;
    for_each_member(container, [&](const Value& key, Value& value) {
      if (!fits || value.is_block()) return;
      const std::size_t at = row.size();
      fits = at < columns.size() && key.has_symbol() &&
             key.symbol().folded_id == columns[at].symbol().folded_id;
      if (!fits) return;
      // A word is evaluated, so it stays where it is.
      row.push_back(take && !value.is_word() ? std::move(value) : evaluated(value));
    });
    if (!fits || row.size() != columns.size()) {
      if (take) give_back(container, row);
      return false;
    }
    blocks.values->push_back(Value::block(std::move(row)));
    return true;
  }

  // The values a row took from the first scalar members of `container`, put back: a moved
  // value left none there, and a word never moved.
  static void give_back(const Value& container, std::vector<Value>& row) {
    std::size_t at = 0;
    for_each_member(container, [&](const Value&, Value& value) {
      if (at == row.size() || value.is_block()) return;
      if (!value.is_word()) value = std::move(row[at]);
      ++at;
    });
  }

  // Adds the scalar members of `container` as one row of `table`; nothing when it has none.
  // `known`, when given, keeps the table's blocks from one call to the next; `take` lets the row
  // take the values of a container that is let go once its rows are made.
  MaybeError add_row(const std::string& table, const Value& container,
                     const TableBlocks** known = nullptr, bool take = false) {
    if (known && *known && add_row_in_known_columns(container, **known, take)) return std::nullopt;
    collect_members(container);
    if (members_.empty()) return std::nullopt;

    const TableBlocks& blocks = known && *known ? **known : blocks_for(table);
    if (known) *known = &blocks;
    const Block& keys = *blocks.keys;
    bool same = keys.size() == members_.size();
    for (std::size_t i = 0; same && i < keys.size(); ++i) {
      same = keys.values()[i].symbol().folded_id == members_[i].key->folded_id;
    }
    if (!same) {
      std::vector<std::string> expected, got;
      for (const auto& k : keys.values()) expected.push_back(k.spelling());
      for (const auto& m : members_) got.push_back(m.key->spelling);
      return make_error(
          "[ERROR] Rows of table: " + table + " do not have the columns of its first row [" +
          joined(expected) + "]: a row has [" + joined(got) +
          "]. Each node of a table must have the same value members in the same order");
    }

    std::vector<Value> row;
    row.reserve(members_.size());
    for (auto& m : members_) row.push_back(std::move(m.value));
    blocks.values->push_back(Value::block(std::move(row)));
    return std::nullopt;
  }
};

}  // namespace

std::string get_parent_table_name(const Session& session, std::string_view name) {
  const Value path = find_path_to_node(session.data_pointer, name, /*parent_only=*/true);
  if (!path.is_block() || path.as_block().empty()) {
    return form(session.parser_state.sub_section_name);
  }
  return form(path.as_block().values().back());
}

MaybeError make_data_flat(Session& session, const Value& document, DocumentAfterFlat after) {
  session.flat_data = Value::empty_map();
  // An emptied document is no longer the parse of its file: the same file is parsed anew.
  if (after == DocumentAfterFlat::Emptied) session.parser_state.file_checksum.reset();
  Flattener flattener(session, after);
  if (auto failure = flattener.root(document)) return failure;
  session.flat_data = flattener.result();
  return std::nullopt;
}

std::vector<FlatTable> flat_tables(const Value& flat_data) {
  std::vector<FlatTable> tables;
  if (!flat_data.is_map()) return tables;
  for (const auto& entry : flat_data.as_map().entries()) {
    FlatTable table{key_name(entry.key), {}, nullptr};
    const Value keys = lookup(entry.value, "keys");
    const Value rows = lookup(entry.value, "values");
    if (!keys.is_block() || !rows.is_block()) continue;
    for (const auto& k : keys.as_block().values()) table.columns.push_back(key_name(k));
    table.rows = &rows.as_block().values();
    tables.push_back(std::move(table));
  }
  return tables;
}

}  // namespace lorvane
