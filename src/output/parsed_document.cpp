#include "output/parsed_document.h"

#include <cstdint>
#include <vector>

#include "detect/filling_stats.h"
#include "detect/template_pairs.h"
#include "parser/node_metrics.h"

namespace lorvane {

namespace {

// What parse-file leaves in `data` when nothing matched: the template's root scalars without
// the pair "tag", which the parse removes from every document.
Value unfilled_document(const Value& templ) {
  Value start = all_but_block(templ);
  auto& values = start.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (values[i].has_symbol() && equal_ignoring_case(values[i].spelling(), "tag")) {
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i),
                   values.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  return start;
}

// Whether `data` fills more than `limit` slots, counted as calc_stat_for_data counts them
// (the values of its pairs, depth-first, nodes descended into). Stops at the first slot past
// the limit: a parsed document has it near its start.
bool fills_more_than(const Value& data, std::int64_t limit) {
  std::int64_t filled = 0;
  std::vector<const Value*> pending{&data};
  const auto step = [&](const Value& value) {
    if (is_node(value)) {
      pending.push_back(&value);
    } else if (!is_unfilled(value)) {
      ++filled;
    }
  };
  while (!pending.empty()) {
    const Value& container = *pending.back();
    pending.pop_back();
    if (container.is_map()) {
      for (const Map::Entry& entry : container.as_map().entries()) step(entry.value);
    } else if (container.is_block()) {
      const std::vector<Value>& values = container.as_block().values();
      for (std::size_t i = 1; i < values.size(); i += 2) step(values[i]);
    }
    if (filled > limit) return true;
  }
  return false;
}

}  // namespace

bool holds_parsed_values(const Session& session) {
  const auto unfilled = calc_stat_for_data(unfilled_document(session.data_pointer)).filled_tags;
  return fills_more_than(session.data, unfilled);
}

ErrorValue refuse_empty_document(Session& session) {
  session.console.line("[ERROR] data is empty or document not parsed");
  return make_error(ErrorId::DataIsEmpty);
}

}  // namespace lorvane
