#include <QApplication>

#include "app/main_window/main_window.h"
#include "app/main_window/qt_window_host.h"

namespace lorvane {

QtWindowHost::QtWindowHost() = default;

QtWindowHost::~QtWindowHost() {
  close_window();
  application_.reset();
}

bool QtWindowHost::show_main_window(Session& session) {
  if (window_) return true;
  if (QApplication::instance() == nullptr) {
    application_ = std::make_unique<QApplication>(argc_, args_);
    QApplication::setApplicationName("Lorvane");
  }
  window_ = std::make_unique<MainWindow>(session);
  session.ui = window_.get();
  session_ = &session;
  window_->show();
  return true;
}

void QtWindowHost::run_event_loop() {
  if (!window_) return;
  if (window_->isVisible()) QApplication::exec();
  // The window is closed: it goes now, while its session is still alive.
  close_window();
}

void QtWindowHost::process_events_once() {
  QApplication::processEvents();
}

void QtWindowHost::close_window() {
  if (session_ && session_->ui == window_.get()) session_->ui = nullptr;
  window_.reset();
}

}  // namespace lorvane

// The entry point the program looks up when it loads this module.
extern "C" __attribute__((visibility("default"))) lorvane::WindowHost*
lorvane_create_window_host() {
  return new lorvane::QtWindowHost;
}

// Starts the toolkit on the display the environment names and ends it again: the program calls
// this in a child process first, because the toolkit ends the process when that display cannot
// be reached (a DISPLAY no server answers, a platform that does not exist).
extern "C" __attribute__((visibility("default"))) int lorvane_probe_window_display() {
  static int argc = 1;
  static char name[] = "lorvane";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  return 0;
}
