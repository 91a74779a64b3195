/*
 * Turns stored values into what the pages paint: colours, style text and detection statistics.
 * Values of another kind give an invalid colour, an empty style or default statistics instead of
 * an error.
 */
#include "app/main_window/window_text.h"

namespace lorvane {

// The parts are red, green and blue: 216.226.231 becomes #d8e2e7.
QColor color_of(const Value& color) {
  if (!color.is(Kind::Tuple)) return {};
  const Tuple& t = color.as_tuple();
  return QColor(t.parts[0], t.parts[1], t.parts[2]);
}

QString color_style(const Value& color) {
  const QColor c = color_of(color);
  // The colour fills the entry behind dark text, which stays readable for light colours too.
  return c.isValid() ? QString("background-color: %1; color: black;").arg(c.name()) : QString();
}

bool is_color_key(const Value& key) {
  return key.has_symbol() && equal_ignoring_case(key.spelling(), "color");
}

SubsectionStatistics subsection_statistics(const Value& entry) {
  SubsectionStatistics s;
  if (!entry.is_map()) return s;
  const Value filled = entry.as_map().get("filled-count");
  // The integer count decides whether there are statistics at all; without it, a colour in the
  // entry is ignored too.
  if (!filled.is_integer()) return s;
  s.has_count = true;
  s.filled_count = filled;
  s.color = entry.as_map().get("color");
  s.is_best = entry.as_map().get("is-best").is_true();
  return s;
}

QColor PanelColors::next() {
  static const QColor cycle[] = {QColor(216, 226, 231), QColor(231, 225, 216),
                                 QColor(216, 224, 231)};
  const QColor c = cycle[next_];
  // next_ stays within 0 to 2, so the fourth call returns the first colour again.
  next_ = (next_ + 1) % 3;
  return c;
}

}  // namespace lorvane
