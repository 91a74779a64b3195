// The first pass of template detection: every value goes to every subsection of every section
// of the detection copy whose rules know the value's chain, each by the documented fill pass.
//
// Most of those fill passes change nothing: once a subsection's slots for a key are filled and
// a walk has passed over the whole template (giving every #guid slot the GUID and dropping the
// markers of block keys), a further value for that key finds no slot and has no side effect
// left. The filler remembers that per subsection and skips such passes, so the cost of a value
// is one rule lookup per distinct chain plus the passes that can still change something. The
// scan and the lookup are shared by all subsections.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/session.h"
#include "parser/scanner.h"

namespace lorvane {

class FirstPassFill : public TagEventSink {
 public:
  explicit FirstPassFill(Session& session);

  // Scans the content once with the configured rewriting (run-parser in the first-pass mode).
  void run(std::string_view content);

  bool is_grow_trigger(std::string_view element_name) override;
  void opening_tag_hook(std::string_view) override {}
  void value_event(std::string value) override;
  void chain_value_event(std::string_view value, const ChainText& chain) override;

 private:
  struct Subsection {
    Value* template_value = nullptr;
    // folded id of an unmarked key name -> unfilled slots of that name still in the template
    std::unordered_map<std::uint32_t, int> unfilled;
    // A pass has walked the whole template without placing: its side effects are all done.
    bool walked_whole = false;
  };
  struct Section {
    Value name;
    std::vector<Subsection> subsections;
  };

  // The sections whose rules know a chain, with the key each gives.
  struct Target {
    std::size_t section = 0;
    Value key;
    std::uint32_t unmarked_key = 0;  // folded id of the key without its marker
  };
  std::vector<Target> targets_of(const HashedText& folded_chain) const;
  // A chain's targets, with the number of passes run (passes_) when all of them were last found
  // idle: idleness changes only by a pass, so until the next one the chain's values are skipped
  // without a look at its subsections.
  struct ChainTargets {
    std::vector<Target> targets;
    std::uint64_t idle_at = 0;
  };
  // Whether any pass ran.
  bool offer_to_targets(const std::vector<Target>& targets, std::string_view text);
  // Whether a pass for the target's key can change nothing in the subsection.
  bool is_idle(const Subsection& subsection, const Target& target) const;
  // One fill pass of the value (the caller checked it is not idle).
  void offer(Subsection& subsection, const Target& target, const Value& value);
  bool in_tilda_list(const Value& key) const;

  Session& session_;
  std::vector<Section> sections_;
  // Rule lookups by chain: a document repeats few chains many times. A chain's slot holds 0
  // before its lookup, 1 when it has no targets, else 2 + its index in chain_targets_.
  ChainText chain_text_;
  std::deque<ChainTargets> chain_targets_;
  // The fill passes run so far, from 1 (so no chain starts idle).
  std::uint64_t passes_ = 1;
};

}  // namespace lorvane
