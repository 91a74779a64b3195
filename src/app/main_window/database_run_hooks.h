// The hooks the Database page puts in front of the window's own while its processing loop
// runs: every call still reaches the window's hooks (or nothing, without a window), and the
// page also hears of state changes and messages to show its progress. Pending events are
// handled about 20 times a second, while a document is parsed and between documents, whatever
// the window's own hooks do, so the window stays responsive and its Stop button reaches the
// loop. Any hook added to UiHooks must be forwarded here too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ui_hooks.h"

namespace lorvane {

class DatabaseRunHooks : public UiHooks {
 public:
  struct Listener {
    std::function<void()> state_changed;
    std::function<void(std::string_view)> message;
  };
  DatabaseRunHooks(UiHooks* window, Listener listener);

  void process_events_once() override;
  void show_activity(Activity activity) override;
  void set_message_line(std::string_view text) override;
  void clear_parse_views() override;
  void add_unknown_chain_line(std::string_view line) override;
  void show_db_connection_status(std::string_view text) override;
  void update_processing_state(bool active, int processed_count) override;
  void show_section_list(const Value& statistics) override;
  void remove_unknown_chain_line(std::size_t index) override;
  void count_unknown_chain_again(std::size_t index) override;
  void show_data(const Value& data) override;
  void project_opened() override;

 private:
  void handle_pending_events();
  UiHooks* window_;
  Listener listener_;
  std::chrono::steady_clock::time_point last_events_{};
  std::uint32_t calls_since_clock_ = 0;
};

}  // namespace lorvane
