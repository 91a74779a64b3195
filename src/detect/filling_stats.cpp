/*
 * Counts the scalar slots of parsed data in one walk and turns the counts into a whole percentage
 * or a map.
 */
#include "detect/filling_stats.h"

#include <cstdint>

#include "detect/template_pairs.h"

namespace lorvane {

FillingStat calc_stat_for_data(const Value& data) {
  FillingStat stat;
  for_each_scalar(data, [&](const Value& v) {
    ++stat.total_tags;
    if (!is_unfilled(v)) ++stat.filled_tags;
  });
  return stat;
}

int calc_stat_for_data_percent(const Value& data) {
  const FillingStat stat = calc_stat_for_data(data);
  if (stat.total_tags == 0) return 0;
  // Widened before multiplying, since filled x 100 can exceed an int; 2 of 3 gives 66.
  return static_cast<int>(static_cast<std::int64_t>(stat.filled_tags) * 100 / stat.total_tags);
}

Value filling_stat_map(const FillingStat& stat) {
  Value map = Value::empty_map();
  map.as_map().put("total-tags", Value::integer(stat.total_tags));
  map.as_map().put("filled-tags", Value::integer(stat.filled_tags));
  return map;
}

}  // namespace lorvane
