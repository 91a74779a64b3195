/*
 * Lets the user edit, save and discard a job, count its files and run the processing loop, with
 * the session as the shared state. rebuild copies the job from the session into the fields, and
 * save_job goes the other way. start_or_stop either asks for a stop or schedules run, which puts
 * its own hooks and a console capture around start_stop_db_processing. Three flags steer the page:
 * running_ spans a run from the press to its end, stop_requested_ marks a pending stop, and busy_
 * stands for work elsewhere in the window. update_enabled applies them to the widgets, so it has
 * to follow a change of a flag.
 */
#include "app/main_window/database_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/main_window/database_console_lines.h"
#include "app/main_window/database_progress_view.h"
#include "app/main_window/database_run_hooks.h"
#include "app/main_window/job_panels.h"
#include "core/engine_run.h"
#include "jobs/database_links.h"
#include "jobs/job_queries.h"
#include "jobs/processing_loop.h"
#include "jobs/queue_workers.h"
#include "project/job_editing.h"

namespace lorvane {

namespace {

QGroupBox* group(const QString& title, QLayout* content) {
  auto* box = new QGroupBox(title);
  box->setLayout(content);
  return box;
}

// The layout has no widget yet, so it cannot give its items a parent; they get one when group() or
// an enclosing layout installs it on a widget.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QHBoxLayout;
  for (QWidget* w : widgets) layout->addWidget(w);
  return layout;
}

QLineEdit* read_only_field(const QString& name) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  field->setReadOnly(true);
  return field;
}

// What an operation printed, to show on the page.
class PrintedLines {
 public:
  PrintedLines() : capture_([this](const std::string& line) { lines_.push_back(line); }) {}
  QString text() const {
    QStringList out;
    for (const auto& l : lines_) out.append(QString::fromStdString(l));
    return out.join('\n');
  }

 private:
  // Declared before capture_ and so destroyed after it: the capture may still hand over an
  // unfinished line while it is being destroyed.
  std::vector<std::string> lines_;
  ConsoleLines capture_;
};

}  // namespace

DatabasePage::DatabasePage(Session& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      job_list_(new QComboBox),
      table_(new QLineEdit),
      limit_(new QLineEdit),
      path_column_(new QLineEdit),
      order_column_(new QLineEdit),
      order_direction_(new QComboBox),
      save_(new QPushButton("Save")),
      discard_(new QPushButton("Discard")),
      count_button_(new QPushButton("Get XML Count:")),
      count_(read_only_field("xml-count")),
      start_(new QPushButton("Start Processing")),
      processed_(read_only_field("processed-count")),
      message_(new QLabel),
      panels_(new JobPanels(session)),
      progress_(new DatabaseProgressView) {
  job_list_->setObjectName("job-list");
  table_->setObjectName("xml-table-name");
  limit_->setObjectName("limit");
  path_column_->setObjectName("xml-path-column");
  order_column_->setObjectName("order-column");
  order_direction_->setObjectName("order-direction");
  order_direction_->addItems({"ASC", "DESC"});
  message_->setObjectName("message-line");
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setMinimumHeight(60);
  message_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* left = new QVBoxLayout;
  left->addWidget(group("Selected Job:", row({job_list_})));
  left->addWidget(group("Source xml table name and limit:", row({table_, limit_})));
  left->addWidget(group("Column that contain XML path:", row({path_column_})));
  left->addWidget(group("Sort files by column:", row({order_column_, order_direction_})));
  left->addWidget(group("Job Settings:", row({save_, discard_})));
  auto* actions = new QVBoxLayout;
  actions->addLayout(row({count_button_, count_}));
  actions->addLayout(row({start_, processed_}));
  left->addWidget(group("Actions:", actions));
  left->addWidget(group("Messages:", row({message_})));
  left->addStretch(1);
  auto* left_column = new QWidget;
  left_column->setLayout(left);
  left_column->setFixedWidth(340);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setWidget(panels_);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(left_column);
  layout->addWidget(scroll, 3);
  layout->addWidget(progress_, 2);

  // activated is emitted only when the user picks an entry, so selecting one from code does not
  // switch the job.
  connect(job_list_, &QComboBox::activated, this, &DatabasePage::choose_job);
  connect(save_, &QPushButton::clicked, this, &DatabasePage::save_job);
  connect(discard_, &QPushButton::clicked, this, &DatabasePage::discard_job);
  connect(count_button_, &QPushButton::clicked, this, &DatabasePage::count_files);
  connect(start_, &QPushButton::clicked, this, &DatabasePage::start_or_stop);
  connect(panels_, &JobPanels::job_list_changed, this, &DatabasePage::fill_job_list);
  rebuild();
}

void DatabasePage::rebuild() {
  if (running_) return;  // the job stays as the run uses it
  const JobFields fields = job_fields_from_job(session_);
  table_->setText(QString::fromStdString(fields.table));
  limit_->setText(QString::fromStdString(fields.limit));
  path_column_->setText(QString::fromStdString(fields.path_column));
  order_column_->setText(QString::fromStdString(fields.order_column));
  // The match ignores case. An unknown or empty direction gives -1 and falls back to entry 0, ASC,
  // while "desc" is found as DESC at index 1.
  const int direction = order_direction_->findText(
      QString::fromStdString(fields.order_direction).toUpper(), Qt::MatchFixedString);
  order_direction_->setCurrentIndex(direction >= 0 ? direction : 0);
  fill_job_list();
  panels_->rebuild();
  // Has to come after the panels are rebuilt: their new buttons start out enabled and must be
  // brought in line with the page's state.
  update_enabled();
  show_processing_state();
}

void DatabasePage::fill_job_list() {
  const JobSubconfigList list = get_list_of_job_subconfigs(session_);
  // Clearing and refilling moves the current index; the blocker keeps these steps from being
  // signalled as changes.
  QSignalBlocker block(job_list_);
  job_list_->clear();
  for (const auto& item : list.items) job_list_->addItem(QString::fromStdString(item));
  job_list_->setCurrentIndex(list.selected);
}

void DatabasePage::choose_job(int index) {
  if (index < 0) return;
  // The list counts from 0 and the jobs from 1, so the first entry, index 0, selects job 1.
  take_job_edit(session_, change_active_job_config(session_, index + 1));
  // Only the highlight moves; the texts in the panels are left as they stand.
  panels_->colorize();
}

void DatabasePage::save_job() {
  if (!session_.project_state.project_name || running_) return;
  JobFields fields;
  // Without a selected entry the job number keeps its default.
  if (job_list_->currentIndex() >= 0) fields.job_number = job_list_->currentIndex() + 1;
  fields.table = table_->text().toStdString();
  fields.limit = limit_->text().toStdString();
  fields.path_column = path_column_->text().toStdString();
  fields.order_column = order_column_->text().toStdString();
  fields.order_direction = order_direction_->currentText().toStdString();
  // Captures what the save prints, so that the reason for a refusal ends up on the message line. A
  // save that prints nothing empties the line.
  PrintedLines printed;
  save_full_job_to_file(session_, fields);
  set_message(printed.text());
}

void DatabasePage::discard_job() {
  if (!session_.project_state.project_name || running_) return;
  // The discard works on the session; the widgets follow through rebuild(), and only when a change
  // is reported.
  if (take_job_edit(session_, discard_job_changes(session_))) rebuild();
}

void DatabasePage::count_files() {
  if (!session_.project_state.project_name || running_ || busy_) return;
  CountResult result = odbc_count_request(session_);
  // On failure the count field keeps its earlier number and only the message line changes.
  if (!result.ok()) {
    set_message(QString::fromStdString(result.error().message()));
    return;
  }
  count_->setText(QString::number(result.value()));
}

// A press means one of three things: stop the run in progress, clear the flag left by a run that
// has ended, or start a new run. The first two call start_stop_db_processing with the flag set,
// which clears it; the third leaves that call to run().
void DatabasePage::start_or_stop() {
  if (running_) {
    // Stop: the loop notices the cleared flag before its next row.
    if (stop_requested_) return;
    // Makes further presses return early: once the flag is cleared, another call would no longer
    // mean stop.
    stop_requested_ = true;
    discard(start_stop_db_processing(session_));  // stopping only clears the flag
    progress_->add_line("Stop pressed: the run ends after the current document");
    update_enabled();
    return;
  }
  if (busy_ || !session_.project_state.project_name) return;
  if (session_.parser_state.is_process_active) {
    // A run that emptied the queue leaves the flag set; this press only clears it.
    discard(start_stop_db_processing(session_));
    update_start_button();
    show_processing_state();
    return;
  }
  // Set here and not in run(), so the page is already locked in the gap before the timer fires.
  running_ = true;
  stop_requested_ = false;
  update_enabled();
  emit run_started();
  // Run once this click has been handled, so the button is not held down during the run.
  QTimer::singleShot(0, this, &DatabasePage::run);
}

void DatabasePage::run() {
  // One engine run at a time: the window's parse and detection wait for this one to end.
  std::optional<EngineRun> engine_run = EngineRun::try_start(session_);
  // The engine is taken: undo what start_or_stop set and still emit run_finished, so that the
  // run_started already sent has its counterpart.
  if (!engine_run) {
    running_ = false;
    update_start_button();
    update_enabled();
    emit run_finished();
    return;
  }
  progress_->start(waiting_rows(session_));
  // Begins at the count the session holds now, so documents of an earlier run are not added to
  // this one.
  int seen = session_.parser_state.processed_count;
  int processed = 0;
  // Adds up the increases of the session's count, so the total survives a reset. With seen at 5, a
  // count of 7 adds 2, a reset to 0 adds nothing, and a following count of 1 adds 1.
  auto count_processed = [&] {
    const int now = session_.parser_state.processed_count;
    if (now >= seen) processed += now - seen;
    seen = now;  // Stop sets the count back to 0
  };
  UiHooks* window = session_.ui;
  DatabaseRunHooks hooks(
      window, {[&] {
                 count_processed();
                 show_processing_state();
                 progress_->show_processed(processed);
               },
               [this](std::string_view text) {
                 set_message(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
               }});
  // The hooks live in this function's frame, so the window's own must be put back before it
  // returns.
  session_.ui = &hooks;
  MaybeError error;
  {
    // The inner scope ends the capture before the outcome is added, so an unfinished last line
    // still reaches the log ahead of it.
    ConsoleLines lines([this](const std::string& line) { progress_->add_line(line); });
    error = start_stop_db_processing(session_);
  }
  session_.ui = window;
  // Picks up documents counted since the last reported state change.
  count_processed();

  QString outcome;
  if (error && error->id == ErrorId::NoDbConnection) {
    // Nothing ran: the press must not leave the run flag set, or the next press would only
    // clear it.
    session_.parser_state.is_process_active = false;
    outcome =
        "Not connected to the source database. Tick \"Connect to DB at project opening\" in "
        "the settings, save them and open the project again.";
    set_message(QString::fromStdString(error->message()));
  } else if (error) {
    outcome = "Stopped: " + QString::fromStdString(error->message());
  } else {
    outcome = "Finished: no more documents waiting";
  }
  // Passing true draws the final figures even if the last drawing was only a moment ago.
  progress_->show_processed(processed, true);
  progress_->finish(outcome);
  // Cleared before the updates below, which read it: with running_ still set, update_enabled would
  // keep the job fields locked.
  running_ = false;
  stop_requested_ = false;
  update_start_button();
  update_enabled();
  show_processing_state();
  emit run_finished();
}

void DatabasePage::set_busy(bool busy) {
  busy_ = busy;
  update_enabled();
}

void DatabasePage::set_message(const QString& text) {
  message_->setText(text);
  message_->setToolTip(text);
}

void DatabasePage::show_processing_state() {
  const ParserState& state = session_.parser_state;
  // Outside a run the field is left alone, so it keeps the result of count_files or the last
  // number of the run.
  if (running_) count_->setText(QString::number(state.count));
  processed_->setText(QString::number(state.processed_count));
  update_start_button();
}

void DatabasePage::update_start_button() {
  // Without a connection to the source database the button keeps its present caption, which is
  // "Start Processing" at first.
  if (!session_.parser_state.is_source_db_connected) return;
  start_->setText(session_.parser_state.is_process_active ? "Stop" : "Start");
}

void DatabasePage::update_enabled() {
  const bool open = session_.project_state.project_name.has_value();
  save_->setEnabled(open && !running_);
  discard_->setEnabled(open && !running_);
  count_button_->setEnabled(open && !running_ && !busy_);
  // During a run this is the Stop button, usable until it is pressed once and whatever busy_ says.
  // Otherwise it starts a run and needs busy_ to be clear.
  start_->setEnabled(open && (running_ ? !stop_requested_ : !busy_));
  for (QWidget* w : std::initializer_list<QWidget*>{job_list_, table_, limit_, path_column_,
                                                    order_column_, order_direction_})
    w->setEnabled(!running_);
  panels_->set_editable(open && !running_);
}

}  // namespace lorvane
