// How completely a parsed document filled its template. The processing loop stores the
// percentage in the source table when the configuration asks for it.
#pragma once

#include "store/value.h"

namespace lorvane {

struct FillingStat {
  int total_tags = 0;   // every scalar slot of `data`, nodes included
  int filled_tags = 0;  // slots whose value is not none (issues count as filled)
  friend bool operator==(const FillingStat&, const FillingStat&) = default;
};

// Walks `data` (a key/value block or map) depth-first over all scalar pairs.
FillingStat calc_stat_for_data(const Value& data);

// The integer part of filled x 100 / total. A document without any scalar slot has nothing to
// fill and is 0 % filled.
int calc_stat_for_data_percent(const Value& data);

// The statistics as a map with the keys total-tags and filled-tags.
Value filling_stat_map(const FillingStat& stat);

}  // namespace lorvane
