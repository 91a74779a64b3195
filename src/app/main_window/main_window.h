// The main window: five tab pages ("Local File", "Database", "Settings", "Rules", "About") over
// one Session. It implements the engine's UiHooks: what the engine reports while it parses is
// shown here, and pending events are handled between values, throttled to about 20 times a
// second so that a parse with the window open costs little more than one without.
#pragma once

#include <QMainWindow>
#include <chrono>

#include "core/session.h"
#include "core/ui_hooks.h"

class QTabWidget;
class QLabel;

namespace lorvane {

class LocalFilePage;
class RulesPage;
class DatabasePage;
class SettingsPage;

class MainWindow final : public QMainWindow, public UiHooks {
  Q_OBJECT

 public:
  explicit MainWindow(Session& session, QWidget* parent = nullptr);
  ~MainWindow() override;

  LocalFilePage* local_file_page() const { return local_file_; }
  RulesPage* rules_page() const { return rules_; }
  QTabWidget* tabs() const { return tabs_; }
  DatabasePage* database_page() const { return database_; }
  SettingsPage* settings_page() const { return settings_; }
  QLabel* message_line() const { return message_line_; }

  // UiHooks.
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
  void show_data(const Value& record) override;
  void project_opened() override;

  // The least time between two rounds of event handling during a parse.
  static constexpr std::chrono::milliseconds kEventInterval{50};
  // How many rounds of event handling the hooks ran (for the benchmark and the tests).
  std::size_t event_rounds() const { return event_rounds_; }

 public slots:
  // A parse, detection or processing run started or ended: the pages disable what would start
  // another one or change the project under it.
  void set_busy(bool busy);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void set_other_pages_busy(bool busy);
  Session& session_;
  QTabWidget* tabs_ = nullptr;
  LocalFilePage* local_file_ = nullptr;
  DatabasePage* database_ = nullptr;
  SettingsPage* settings_ = nullptr;
  RulesPage* rules_ = nullptr;
  QLabel* about_folder_ = nullptr;
  QLabel* message_line_ = nullptr;
  std::chrono::steady_clock::time_point next_events_{};
  std::uint32_t calls_since_clock_ = 0;
  std::size_t event_rounds_ = 0;
  bool close_when_idle_ = false;
  Activity last_activity_ = Activity::Cleared;
};

}  // namespace lorvane
