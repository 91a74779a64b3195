/*
 * Scores how far each subsection of the detection copy was filled and selects the best one. The
 * copy is first turned into nested maps of counts; these are then flattened and ranked, colours
 * and the best mark are added, and the winning names go to parser-state. The statistics are stored
 * there too, and shown when there is a window.
 */
#include "detect/template_statistics.h"

#include <algorithm>
#include <functional>

#include "detect/names_text.h"
#include "detect/template_pairs.h"

namespace lorvane {

namespace {

Tuple rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Tuple t;
  t.parts[0] = r;
  t.parts[1] = g;
  t.parts[2] = b;
  t.size = 3;
  return t;
}

struct Counted {
  Value section;
  Value sub_section;
  Value stat;  // the subsection's statistics map
  int filled = 0;
};

// The subsections of the statistics in visiting order; entries that are not maps (a section's
// own color) are skipped.
std::vector<Counted> subsections_of(const Value& statistics) {
  std::vector<Counted> all;
  for_each_member(statistics, [&](const Value& section, Value& subsections) {
    if (!subsections.is_map()) return;
    for (Map::Entry& entry : subsections.as_map().entries()) {
      if (!entry.value.is_map()) continue;
      const Value filled = entry.value.as_map().get("filled-count");
      // A missing or non-integer count ranks as 0.
      all.push_back(
          {section, entry.key, entry.value, filled.is_integer() ? filled.as_integer() : 0});
    }
  });
  return all;
}

}  // namespace

// Ordered by rank, best first. Ranks index this array, so it must be at least as long as the list
// top_filled_counts can return.
std::array<Tuple, 3> rank_colors() {
  return {rgb(188, 247, 148), rgb(211, 245, 188), rgb(230, 245, 220)};
}

Value calculate_filling_data_templates(const Value& detection_copy) {
  Value statistics = Value::empty_map();
  for_each_member(detection_copy, [&](const Value& section, Value& subsections) {
    Value section_stats = Value::empty_map();
    for_each_member(subsections, [&](const Value& sub_section, Value& templ) {
      int total = 0;
      int filled = 0;
      for_each_scalar(templ, [&](const Value& v) {
        ++total;
        // Issues add to the total but not to the filled count, unlike in calc_stat_for_data.
        if (!is_unfilled(v) && !v.is(Kind::Issue)) ++filled;
      });
      Value stat = Value::empty_map();
      stat.as_map().put("filled-count", Value::integer(filled));
      stat.as_map().put("total-count", Value::integer(total));
      section_stats.as_map().put(sub_section, stat);
    });
    statistics.as_map().put(section, section_stats);
  });
  return statistics;
}

// Keeps at most three counts. After the first, a count enters only by exceeding one already kept,
// so the order matters: 1, 3, 5 gives 5, 3, 1, while 5, 3, 1 gives 5 alone. Equal counts can both
// enter: 2, 5, 5 gives 5, 5, 2.
std::vector<int> top_filled_counts(const std::vector<int>& counts_in_visiting_order) {
  constexpr std::size_t kKept = 3;
  std::vector<int> top;
  const auto descending = [&] { std::sort(top.begin(), top.end(), std::greater<int>()); };
  for (const int c : counts_in_visiting_order) {
    if (top.empty()) {
      top.push_back(c);
      continue;
    }
    if (std::none_of(top.begin(), top.end(), [&](int kept) { return c > kept; })) continue;
    if (top.size() == kKept) {
      // Sorted so that pop_back drops the smallest: 4 arriving at 5, 3, 2 displaces the 2.
      descending();
      top.pop_back();
    }
    top.insert(top.begin(), c);
  }
  descending();
  return top;
}

Value& colorize_stat_and_find_best_sections(Session& session, Value& statistics) {
  const std::vector<Counted> subsections = subsections_of(statistics);
  std::vector<int> counts;
  counts.reserve(subsections.size());
  for (const Counted& s : subsections) counts.push_back(s.filled);
  const std::vector<int> top = top_filled_counts(counts);

  const std::array<Tuple, 3> colors = rank_colors();
  Value section_colors = Value::empty_map();  // section -> colour of the last rank met
  for (std::size_t rank = 0; rank < top.size(); ++rank) {
    const Value color = Value::tuple(colors[rank]);
    for (const Counted& s : subsections) {
      if (s.filled != top[rank]) continue;
      // A count kept at two ranks is coloured twice, and the later rank's colour remains.
      s.stat.as_map().put("color", color);
      section_colors.as_map().put(s.section, color);
      if (rank != 0) continue;
      s.stat.as_map().put("is-best", Value::logic(true));
      // Subsections tied at the top are all marked best, and the last one visited stays selected.
      // If nothing was filled, every count is 0 and the last subsection of all is chosen.
      session.parser_state.section_name = s.section;
      session.parser_state.sub_section_name = s.sub_section;
      session.console.line("Selected section:", name_text(s.section));
      session.console.line("Selected sub-section:", name_text(s.sub_section));
    }
  }
  // A section with subsections at ranks 0 and 2 gets the third colour, since the later rank
  // replaced the earlier one.
  for (const Map::Entry& entry : section_colors.as_map().entries()) {
    if (Value* section = statistics.as_map().find(entry.key); section && section->is_map()) {
      section->as_map().put("color", entry.value);
    }
  }
  session.parser_state.morphology_statistics = statistics;
  if (session.ui) session.ui->show_section_list(statistics);
  return statistics;
}

}  // namespace lorvane
