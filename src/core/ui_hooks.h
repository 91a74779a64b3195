// What the engine asks of the main window. The window implements it; without a window the
// Session holds no hooks (nullptr) and the engine skips these calls. The engine never includes
// the window toolkit. Every method has a do-nothing default so the window overrides only what it
// shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lorvane {

class Value;

enum class Activity { Cleared, Placing, Placed };

class UiHooks {
 public:
  virtual ~UiHooks() = default;

  // Lets the window handle its pending events once, without waiting. Called for every value
  // the parser places; the window throttles the real work.
  virtual void process_events_once() {}
  // The activity indicator of the XML path field.
  virtual void show_activity(Activity) {}
  // The message line of the Database page.
  virtual void set_message_line(std::string_view) {}
  // Empties the data, JSON and SQL areas, the unknown-chains list, the message line and the
  // activity indicator before a new parse.
  virtual void clear_parse_views() {}
  // One line of the unknown-chains list: the chain in bracketed form, ": " and the first 45
  // characters of the value that made it unknown.
  virtual void add_unknown_chain_line(std::string_view) {}
  // The chain of line `index` (1-based) of the unknown-chains list occurred once more in the
  // file being parsed.
  virtual void count_unknown_chain_again(std::size_t /*index*/) {}
  // The connection status text of the main window.
  virtual void show_db_connection_status(std::string_view) {}
  // The processing state changed: running or stopped, and the count of processed files.
  virtual void update_processing_state(bool /*active*/, int /*processed_count*/) {}
  // Shows the template-detection statistics (section -> subsection -> filled-count, color,
  // is-best) in the section list.
  virtual void show_section_list(const Value& /*statistics*/) {}
  // Removes line `index` (1-based) of the unknown-chains list and selects that index again
  // while the list is not empty.
  virtual void remove_unknown_chain_line(std::size_t /*index*/) {}
  // Shows the parsed record in the data area (parse-file with /display).
  virtual void show_data(const Value& /*data*/) {}
  // A project was opened (at start or from the window): the window rebuilds its pages from the
  // Session's project.
  virtual void project_opened() {}
};

}  // namespace lorvane
