// The "Database" page: the job (table, limit, path column, order, sub-configurations), its
// Save and Discard, the queue count, Start/Stop of the processing loop with its live progress
// and log, and the message line. The loop runs on the window's thread; pending events are
// handled while it runs, so the window stays responsive and "Stop" reaches the loop between
// values.
#pragma once

#include <QString>
#include <QWidget>

#include "core/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lorvane {

class DatabaseProgressView;
class JobPanels;

class DatabasePage : public QWidget {
  Q_OBJECT
 public:
  explicit DatabasePage(lorvane::Session& session, QWidget* parent = nullptr);

  bool is_running() const { return running_; }

  // The widgets, for the window's tests and screenshots.
  QComboBox* job_list() const { return job_list_; }
  QLineEdit* table_field() const { return table_; }
  QLineEdit* limit_field() const { return limit_; }
  QLineEdit* path_column_field() const { return path_column_; }
  QLineEdit* order_column_field() const { return order_column_; }
  QComboBox* order_direction() const { return order_direction_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* discard_button() const { return discard_; }
  QPushButton* count_button() const { return count_button_; }
  QLineEdit* count_field() const { return count_; }
  QPushButton* start_button() const { return start_; }
  QLineEdit* processed_field() const { return processed_; }
  QLabel* message_line() const { return message_; }
  JobPanels* job_panels() const { return panels_; }
  DatabaseProgressView* progress() const { return progress_; }

 public slots:
  // Refills the page from the open project (set-settings-to-ui's job fields, the job list and
  // the job panels).
  void rebuild();
  // A parse or detection runs elsewhere in the window: no run may start meanwhile.
  void set_busy(bool busy);
  // The message line (alerts, the connection status, parser notices).
  void set_message(const QString& text);
  // update-ui-on-state-change: the count and processed-count fields.
  void show_processing_state();

 signals:
  void run_started();
  void run_finished();

 private:
  void fill_job_list();
  void choose_job(int index);
  void save_job();
  void discard_job();
  void count_files();
  void start_or_stop();
  void run();
  void update_start_button();
  void update_enabled();

  Session& session_;
  QComboBox* job_list_;
  QLineEdit* table_;
  QLineEdit* limit_;
  QLineEdit* path_column_;
  QLineEdit* order_column_;
  QComboBox* order_direction_;
  QPushButton* save_;
  QPushButton* discard_;
  QPushButton* count_button_;
  QLineEdit* count_;
  QPushButton* start_;
  QLineEdit* processed_;
  QLabel* message_;
  JobPanels* panels_;
  DatabaseProgressView* progress_;
  bool busy_ = false;
  bool running_ = false;
  bool stop_requested_ = false;
};

}  // namespace lorvane
