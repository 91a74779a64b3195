/*
 * Stands between the processing loop and the window's hooks. Each call goes to the window first,
 * if there is one; messages, connection status and state changes then also go to the page's
 * listener. Two of the hooks additionally let Qt handle pending events, through one shared time
 * limit in handle_pending_events.
 */
#include "app/main_window/database_run_hooks.h"

#include <QCoreApplication>

namespace lorvane {

namespace {
constexpr auto kEventInterval = std::chrono::milliseconds(50);
}

DatabaseRunHooks::DatabaseRunHooks(UiHooks* window, Listener listener)
    : window_(window), listener_(std::move(listener)) {}

void DatabaseRunHooks::handle_pending_events() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_events_ < kEventInterval) return;
  // Set before the events are handled, so a hook called again from inside processEvents returns at
  // once while the interval lasts.
  last_events_ = now;
  QCoreApplication::processEvents();
}

void DatabaseRunHooks::process_events_once() {
  if (window_ != nullptr) window_->process_events_once();
  // Called for every value placed: the clock is read every 64 calls only.
  if (++calls_since_clock_ < 64) return;
  calls_since_clock_ = 0;
  handle_pending_events();
}

void DatabaseRunHooks::show_activity(Activity activity) {
  if (window_ != nullptr) window_->show_activity(activity);
}

void DatabaseRunHooks::set_message_line(std::string_view text) {
  if (window_ != nullptr) window_->set_message_line(text);
  if (listener_.message) listener_.message(text);
}

void DatabaseRunHooks::clear_parse_views() {
  if (window_ != nullptr) window_->clear_parse_views();
}

void DatabaseRunHooks::add_unknown_chain_line(std::string_view line) {
  if (window_ != nullptr) window_->add_unknown_chain_line(line);
}

void DatabaseRunHooks::show_db_connection_status(std::string_view text) {
  if (window_ != nullptr) window_->show_db_connection_status(text);
  // Shares the message callback, so the connection status and ordinary messages replace each other
  // on the same line.
  if (listener_.message) listener_.message(text);
}

void DatabaseRunHooks::update_processing_state(bool active, int processed_count) {
  if (window_ != nullptr) window_->update_processing_state(active, processed_count);
  // The page updates its figures before the events are handled, so the repaint that follows can
  // already show them. This path skips the counter of process_events_once and is held back by the
  // time limit alone.
  if (listener_.state_changed) listener_.state_changed();
  handle_pending_events();
}

void DatabaseRunHooks::show_section_list(const Value& statistics) {
  if (window_ != nullptr) window_->show_section_list(statistics);
}

void DatabaseRunHooks::remove_unknown_chain_line(std::size_t index) {
  if (window_ != nullptr) window_->remove_unknown_chain_line(index);
}

void DatabaseRunHooks::count_unknown_chain_again(std::size_t index) {
  if (window_ != nullptr) window_->count_unknown_chain_again(index);
}

void DatabaseRunHooks::show_data(const Value& data) {
  if (window_ != nullptr) window_->show_data(data);
}

void DatabaseRunHooks::project_opened() {
  if (window_ != nullptr) window_->project_opened();
}

}  // namespace lorvane
