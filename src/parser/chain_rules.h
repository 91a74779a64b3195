// Rule lookup (check-if-section-rule-have-tag-tree): which template key a tag chain fills in a
// section. The matching rules are turned into one table per section, keyed by the folded chain
// text, so the lookup of a value costs one hash probe whichever section or subsection asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/hashed_text.h"
#include "store/value.h"

namespace lorvane {

class ChainRules {
 public:
  // Builds the tables from the tags-matching rules (section -> key -> block of chain texts).
  void build(const Value& tags_matching_rules);
  // Whether the tables were built from this very map (not a copy or a replacement of it).
  bool built_from(const Value& tags_matching_rules) const {
    return tags_matching_rules.is_map() && source_.is_map() &&
           &tags_matching_rules.as_map() == &source_.as_map();
  }
  // The template key (a word) for the chain in the section, or none. The first key in map
  // order wins when a chain stands under two keys.
  Value lookup(const Value& section, std::string_view folded_chain) const;
  // The same with the folded chain's hash at hand.
  Value lookup(const Value& section, const HashedText& folded_chain) const;
  Value lookup(const Value& section, const std::vector<std::string>& stack) const;

  // Unique to every build of every table: a lookup remembered with another serial is stale.
  std::uint64_t serial() const { return serial_; }

  // The chain text of a stack: the names joined by single blanks.
  static std::string join_chain(const std::vector<std::string>& stack);

 private:
  using ChainTable = HashedTextMap<Value>;
  // The table of a section, or null.
  const ChainTable* table_of(const Value& section) const;

  // folded section name -> folded chain -> key
  HashedTextMap<ChainTable> sections_;
  // The map of the last build, held so that no other map can take its place in memory.
  Value source_;
  std::uint64_t serial_ = unique_generation();
  // The last section asked for by its symbol, and its table (a scan asks for one section).
  mutable const Symbol* last_symbol_ = nullptr;
  mutable const ChainTable* last_table_ = nullptr;
};

}  // namespace lorvane
