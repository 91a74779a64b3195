// Small helpers the pages share: colours from tuple values, the detection statistics of one
// section-list entry, and the colour cycle of the rule editors' panels.
#pragma once

#include <QColor>
#include <QString>

#include "store/value.h"

namespace lorvane {

// A tuple value as a colour; invalid for anything else.
QColor color_of(const Value& color);
// The style-sheet text that paints an entry in that colour ("" for no colour).
QString color_style(const Value& color);
// True for the key "color", which the section list skips.
bool is_color_key(const Value& key);

// What template detection left for one subsection (absent for a plain template).
struct SubsectionStatistics {
  bool has_count = false;
  Value filled_count;
  Value color;
  bool is_best = false;
};
SubsectionStatistics subsection_statistics(const Value& entry);

// The next colour of the panel cycle (216.226.231, 231.225.216, 216.224.231): the first colour
// is taken and moved to the end, so panels cycle through the three across editors and rebuilds.
class PanelColors {
 public:
  QColor next();

 private:
  int next_ = 0;
};

}  // namespace lorvane
