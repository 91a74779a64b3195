// The statistics of a detection: how many slots each subsection of the detection copy got
// filled, and the ranking that colours the three best counts and selects the best subsection.
//
// The statistics map: section -> map of subsection -> map with filled-count and total-count
// (integers), and after ranking color (a tuple, only for subsections with a rank colour) and
// is-best (logic true, only for the best count). A section's map gets color too when one of
// its subsections got a rank colour. The window's section list reads filled-count, color and
// is-best.
#pragma once

#include <array>

#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// Rank colours for ranks 1, 2 and 3, as red.green.blue.
std::array<Tuple, 3> rank_colors();

// Counts every subsection of `detection_copy` (section -> subsection -> template), in map order.
// Filled are scalars that are neither none nor an issue, so template literals always count.
Value calculate_filling_data_templates(const Value& detection_copy);

// The counts kept for the rank colours, visited in order. The list holds at most three counts
// and may hold equal ones: a count joins only when it exceeds one already kept, and a full list
// first loses its smallest. Sorted in descending order.
std::vector<int> top_filled_counts(const std::vector<int>& counts_in_visiting_order);

// Decorates `statistics` with colours and is-best, and selects the best subsection (on a tie,
// the last one visited) as the session's section and subsection, printing the choice.
Value& colorize_stat_and_find_best_sections(Session& session, Value& statistics);

}  // namespace lorvane
