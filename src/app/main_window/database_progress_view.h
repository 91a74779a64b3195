// The live progress of a processing run on the Database page, the same figures an unattended
// run prints on a terminal: documents processed of the waiting total, documents per second,
// elapsed and remaining time, errors so far, and the run's log, which stays after it ends.
#pragma once

#include <QElapsedTimer>
#include <QGroupBox>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace lorvane {

class DatabaseProgressView : public QGroupBox {
  Q_OBJECT
 public:
  explicit DatabaseProgressView(QWidget* parent = nullptr);

  // A run begins: the log is emptied; `total` is the number of waiting rows when known.
  void start(std::optional<std::int64_t> total);
  // A console line of the run: kept for the log, counted when it reports an error.
  void add_line(const std::string& line);
  // The run's figures changed; shown at most a few times a second unless `now`.
  void show_processed(int processed, bool now = false);
  // The run ended, with the reason when it stopped on an error.
  void finish(const QString& outcome);

  int processed() const { return processed_; }
  int errors() const { return errors_; }
  QProgressBar* bar() const { return bar_; }
  QPlainTextEdit* log() const { return log_; }

 signals:
  // The figures were drawn.
  void progress_shown(int processed, int total);
  // The number processed changed (every change, drawn or not).
  void processed_changed(int processed);

 private:
  void draw();
  QProgressBar* bar_;
  QLabel* rate_;
  QLabel* elapsed_;
  QLabel* remaining_;
  QLabel* errors_label_;
  QPlainTextEdit* log_;
  QStringList pending_lines_;
  QElapsedTimer clock_;
  QElapsedTimer last_draw_;
  std::optional<std::int64_t> total_;
  int processed_ = 0;
  int errors_ = 0;
};

}  // namespace lorvane
