/*
 * Turns the matching rules into one table per section, from case-folded chain text to template
 * key, and answers lookups from those tables. build must run before a lookup can find anything,
 * and again whenever the rules change. Lookups share a memory of the last section asked for, which
 * build resets.
 */
#include "parser/chain_rules.h"

#include "store/notation.h"

namespace lorvane {

namespace {

// A word and a string that differ only in case give one name, so either finds the same section.
std::string folded_name(const Value& v) {
  if (v.has_symbol()) return v.symbol().folded;
  if (v.is_string()) return fold_case(v.as_string());
  return fold_case(form(v));
}

// The same without a copy for words, the usual section names.
std::string_view folded_name(const Value& v, std::string& scratch) {
  if (v.has_symbol()) return v.symbol().folded;
  // The returned view points into scratch, which must outlive it.
  scratch = folded_name(v);
  return scratch;
}

}  // namespace

// Names are joined by single blanks, {"a", "b"} giving "a b"; a rule's chain matches only if it is
// spaced the same way.
std::string ChainRules::join_chain(const std::vector<std::string>& stack) {
  std::string chain;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) chain += ' ';
    chain += stack[i];
  }
  return chain;
}

void ChainRules::build(const Value& rules) {
  sections_.clear();
  serial_ = unique_generation();
  // The remembered table was destroyed by the clear above, so the pointer must not survive it.
  last_symbol_ = nullptr;
  last_table_ = nullptr;
  source_ = rules.is_map() ? rules : Value();
  if (!rules.is_map()) return;
  for (const auto& section : rules.as_map().entries()) {
    auto& table = sections_[folded_name(section.key)];
    const Value section_rules = section.value.is_map()     ? section.value
                                : section.value.is_block() ? map_from_pairs(section.value)
                                                           : Value();
    if (!section_rules.is_map()) continue;
    for (const auto& rule : section_rules.as_map().entries()) {
      if (!rule.value.is_block()) continue;
      const Value key =
          rule.key.has_symbol() ? rule.key.with_kind(Kind::Word) : Value::word(form(rule.key));
      for (const auto& chain : rule.value.as_block().values()) {
        if (!chain.is_string()) continue;
        // The first rule wins: a chain listed under key x and later under y in the same section
        // keeps x.
        table.try_emplace(fold_case(chain.as_string()), key);
      }
    }
  }
}

const ChainRules::ChainTable* ChainRules::table_of(const Value& section) const {
  const bool symbol = section.has_symbol();
  // Symbols are compared by address, which saves the search for repeated lookups in one section; a
  // section without a table is remembered too, as nullptr.
  if (symbol && &section.symbol() == last_symbol_) return last_table_;
  std::string scratch;
  const auto s = sections_.find(folded_name(section, scratch));
  const ChainTable* table = s == sections_.end() ? nullptr : &s->second;
  if (symbol) {
    last_symbol_ = &section.symbol();
    last_table_ = table;
  }
  return table;
}

Value ChainRules::lookup(const Value& section, const HashedText& folded_chain) const {
  const ChainTable* table = table_of(section);
  if (!table) return Value();
  const auto k = table->find(folded_chain);
  return k == table->end() ? Value() : k->second;
}

Value ChainRules::lookup(const Value& section, std::string_view folded_chain) const {
  return lookup(section, hashed(folded_chain));
}

// Folds the text itself, unlike the other two overloads, which expect it already folded.
Value ChainRules::lookup(const Value& section, const std::vector<std::string>& stack) const {
  return lookup(section, fold_case(join_chain(stack)));
}

}  // namespace lorvane
