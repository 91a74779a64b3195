#include "output/parsed_document.h"

#include "detect/filling_stats.h"
#include "parser/node_metrics.h"

namespace lorvane {

namespace {

// What parse-file leaves in `data` when nothing matched: the template's root scalars without
// the pair "tag", which the parse removes from every document.
Value unfilled_document(const Value& templ) {
  Value start = all_but_block(templ);
  auto& values = start.as_block().values;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (values[i].has_symbol() && equal_ignoring_case(values[i].spelling(), "tag")) {
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i),
                   values.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  return start;
}

}  // namespace

bool holds_parsed_values(const Session& session) {
  return calc_stat_for_data(session.data).filled_tags >
         calc_stat_for_data(unfilled_document(session.data_pointer)).filled_tags;
}

ErrorValue refuse_empty_document(Session& session) {
  session.console.line("[ERROR] data is empty or document not parsed");
  return make_error(ErrorId::DataIsEmpty);
}

}  // namespace lorvane
