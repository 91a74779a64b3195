/*
 * Sets up the tab pages over one session and sits between them and the engine. Engine reports
 * arrive as hook calls and are passed on to the page that displays them, while busy signals from
 * one page are fanned out to the others. Events are handled in the middle of a run, so a request
 * to close can arrive then; it is refused, remembered and repeated once the pages are released.
 */
#include "app/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main_window/database_page.h"
#include "app/main_window/local_file_page.h"
#include "app/main_window/rules_page.h"
#include "app/main_window/settings_page.h"
#include "app/main_window/window_settings.h"
#include "app/system_env.h"

namespace lorvane {

namespace {

// The folder label is handed back through the reference because its text is not known yet: it
// stays empty until project_opened writes the path.
QWidget* about_page(QLabel*& folder) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* heading = new QLabel("Lorvane");
  QFont font = heading->font();
  font.setPointSize(font.pointSize() * 2);
  font.setBold(true);
  heading->setFont(font);
  column->addWidget(heading);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(new QLabel("Projects folder:"));
  folder = new QLabel;
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  folder_row->addWidget(folder, 1);
  column->addLayout(folder_row);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(new QLabel("Build date:"));
  date_row->addWidget(new QLabel("26-Mar-2025"), 1);
  column->addLayout(date_row);
  column->addStretch(1);
  return page;
}

// A page taller than the window scrolls instead of growing the window past its size.
QScrollArea* scrolled(QWidget* page) {
  auto* area = new QScrollArea;
  area->setWidget(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setWindowTitle("Lorvane");
  resize(1310, 640);
  tabs_ = new QTabWidget;
  local_file_ = new LocalFilePage(session_);
  database_ = new DatabasePage(session_);
  settings_ = new SettingsPage(session_);
  rules_ = new RulesPage(session_);
  tabs_->addTab(local_file_, "Local File");
  tabs_->addTab(scrolled(database_), "Database");
  tabs_->addTab(scrolled(settings_), "Settings");
  tabs_->addTab(rules_, "Rules");
  tabs_->addTab(about_page(about_folder_), "About");
  setCentralWidget(tabs_);
  message_line_ = new QLabel;
  message_line_->setAccessibleName("Message line");
  statusBar()->addWidget(message_line_, 1);

  connect(local_file_, &LocalFilePage::busy_changed, this, &MainWindow::set_busy);
  connect(rules_, &RulesPage::busy_changed, this, &MainWindow::set_busy);
  // A processing run of the Database page: the other pages wait for it; the page itself keeps
  // its Stop button.
  connect(database_, &DatabasePage::run_started, this, [this] { set_other_pages_busy(true); });
  connect(database_, &DatabasePage::run_finished, this, [this] { set_other_pages_busy(false); });
  connect(local_file_, &LocalFilePage::rules_changed, rules_, &RulesPage::rebuild);
  // The list is redrawn from the session's templates as they stand when the signal arrives, so
  // they must be updated before it is emitted.
  connect(rules_, &RulesPage::templates_changed, this,
          [this] { local_file_->show_sections(session_.project_state.data_templates); });
  install_shortcuts(*this);
  restore_window_settings(*this, session_);
}

// Another object may hold the session's hooks by now, so the pointer is cleared only while it
// still names this window. The session must outlive the window.
MainWindow::~MainWindow() {
  if (session_.ui == this) session_.ui = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run holds references into the window's session: the window closes once it has ended.
  if (session_.engine_run_active) {
    // Remembered for set_other_pages_busy, which repeats the close when the pages are released.
    close_when_idle_ = true;
    session_.parser_state.is_process_active = false;
    event->ignore();
    return;
  }
  save_window_settings(*this, session_);
  event->accept();
}

void MainWindow::set_busy(bool busy) {
  database_->set_busy(busy);
  set_other_pages_busy(busy);
}

void MainWindow::set_other_pages_busy(bool busy) {
  local_file_->set_busy(busy);
  rules_->set_busy(busy);
  settings_->set_busy(busy);
  // During a run the indicator shows Placing, so the last reported state is put on it here.
  if (!busy) local_file_->show_activity(last_activity_);
  // Queued, so the close starts from the event loop and not inside the code that is still ending
  // the run; closeEvent then checks engine_run_active again.
  if (!busy && close_when_idle_) QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

// Calls 1 to 63 return after one increment; call 64 resets the counter and reads the clock, and if
// the interval has not passed the next look comes at call 128.
void MainWindow::process_events_once() {
  // Called for every value the parser places; the clock is read every 64 calls and events are
  // handled at most every kEventInterval.
  if (++calls_since_clock_ < 64) return;
  calls_since_clock_ = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_events_) return;
  // Set before the events are handled, so their time counts towards the interval: after a round of
  // 20 ms the next may start 30 ms later.
  next_events_ = now + kEventInterval;
  ++event_rounds_;
  local_file_->show_activity(Activity::Placing);
  // User input is delivered here, on top of the parser's call stack, so any slot may run in
  // mid-parse.
  QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void MainWindow::show_activity(Activity activity) {
  // Called twice per value: only the state is kept here; the indicator shows it when events are
  // handled and when the run ends.
  last_activity_ = activity;
  if (activity == Activity::Cleared) local_file_->show_activity(activity);
}

void MainWindow::set_message_line(std::string_view text) {
  const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  message_line_->setText(line);
  database_->set_message(line);
}

void MainWindow::update_processing_state(bool /*active*/, int /*processed_count*/) {
  database_->show_processing_state();
}

void MainWindow::clear_parse_views() {
  local_file_->clear_parse_views();
  message_line_->clear();
}

void MainWindow::add_unknown_chain_line(std::string_view line) {
  local_file_->add_unknown_chain_line(
      QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void MainWindow::show_db_connection_status(std::string_view text) {
  set_message_line(text);
}

// Statistics go into the same list as the templates, so each call replaces what the other put
// there.
void MainWindow::show_section_list(const Value& statistics) {
  local_file_->show_sections(statistics);
}

void MainWindow::remove_unknown_chain_line(std::size_t index) {
  local_file_->remove_unknown_chain_line(index);
}

void MainWindow::count_unknown_chain_again(std::size_t index) {
  local_file_->count_unknown_chain_again(index);
}

void MainWindow::show_data(const Value& record) {
  local_file_->show_data(record);
}

// The pages read the session again, so it must already hold the new project when this is called.
void MainWindow::project_opened() {
  local_file_->project_opened();
  rules_->rebuild();
  database_->rebuild();
  settings_->rebuild();
  about_folder_->setText(QString::fromStdString(native_path(session_.folders.app_data_folder)));
  remember_last_project(session_);
}

}  // namespace lorvane
