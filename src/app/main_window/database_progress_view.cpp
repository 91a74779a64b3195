/*
 * Shows the figures and the log of one run while keeping frequent calls cheap. add_line only
 * queues text, and show_processed only stores the number until the draw interval has passed; draw
 * then writes the figures and the queued lines together. A run calls start first, then add_line
 * and show_processed in any mix, and finish last, which draws regardless of the interval so that
 * no line stays queued.
 */
#include "app/main_window/database_progress_view.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lorvane {

namespace {

constexpr qint64 kDrawIntervalMs = 200;
constexpr int kLogLines = 20000;

// Cuts off fractions of a second: 3725.9 gives 01:02:05. Two digits are a minimum, so 100 hours or
// more simply take more room.
QString clock_text(double seconds) {
  const auto s = static_cast<long long>(seconds);
  return QString("%1:%2:%3")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(s / 60 % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'));
}

}  // namespace

DatabaseProgressView::DatabaseProgressView(QWidget* parent)
    : QGroupBox("Progress:", parent),
      bar_(new QProgressBar),
      rate_(new QLabel("-")),
      elapsed_(new QLabel("-")),
      remaining_(new QLabel("-")),
      errors_label_(new QLabel("0")),
      log_(new QPlainTextEdit) {
  bar_->setObjectName("progress-bar");
  // A range of 0 to 0 would make Qt show a moving busy bar, so the idle bar stands at 0 of 1.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  bar_->setFormat("%v / %m");
  log_->setObjectName("run-log");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Beyond this number of lines the oldest ones are dropped, which bounds the memory a long run
  // takes.
  log_->setMaximumBlockCount(kLogLines);
  log_->setPlaceholderText("The log of the last run");
  auto* figures = new QFormLayout;
  figures->addRow("Documents per second:", rate_);
  figures->addRow("Elapsed:", elapsed_);
  figures->addRow("Remaining:", remaining_);
  figures->addRow("Errors:", errors_label_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  layout->addLayout(figures);
  layout->addWidget(log_, 1);
}

void DatabaseProgressView::start(std::optional<std::int64_t> total) {
  total_ = total;
  processed_ = 0;
  errors_ = 0;
  pending_lines_.clear();
  log_->clear();
  clock_.start();
  last_draw_.invalidate();
  draw();
}

void DatabaseProgressView::add_line(const std::string& line) {
  // The queue running dry is how every run ends, not an error.
  if (line.starts_with("[ERROR]") && line != "[ERROR] No files for processing") ++errors_;
  pending_lines_.append(QString::fromStdString(line));
}

void DatabaseProgressView::show_processed(int processed, bool now) {
  if (processed != processed_) {
    processed_ = processed;
    emit processed_changed(processed);
  }
  if (!now && last_draw_.isValid() && last_draw_.elapsed() < kDrawIntervalMs) return;
  draw();
}

void DatabaseProgressView::finish(const QString& outcome) {
  if (!outcome.isEmpty()) pending_lines_.append(outcome);
  draw();
  // Comes after draw(), which writes its own estimate into the same label.
  remaining_->setText(clock_text(0));
}

void DatabaseProgressView::draw() {
  last_draw_.start();
  const double seconds = clock_.isValid() ? clock_.elapsed() / 1000.0 : 0.0;
  // The total is never below the number processed: with 10 rows expected and 12 done it becomes
  // 12, and the remaining time is 0. With an unknown total the bar is simply full.
  const int total =
      total_ ? static_cast<int>(std::max<std::int64_t>(*total_, processed_)) : processed_;
  bar_->setRange(0, std::max(total, 1));
  bar_->setValue(processed_);
  const double rate = seconds > 0 ? processed_ / seconds : 0.0;
  rate_->setText(QString::number(rate, 'f', 1));
  elapsed_->setText(clock_text(seconds));
  // For example, 30 documents in 12 seconds give a rate of 2.5; with a total of 100, the other 70
  // take 28 seconds, shown as 00:00:28.
  if (total_ && rate > 0) {
    remaining_->setText(clock_text((total - processed_) / rate));
  } else {
    remaining_->setText("-");
  }
  errors_label_->setText(QString::number(errors_));
  if (!pending_lines_.isEmpty()) {
    log_->appendPlainText(pending_lines_.join('\n'));
    pending_lines_.clear();
  }
  emit progress_shown(processed_, total);
}

}  // namespace lorvane
