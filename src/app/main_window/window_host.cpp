// The toolkit side of the window host: the application object, the main window, the event loop,
// and the entry point through which the program loads this module.
#include <QApplication>
#include <memory>

#include "app/main_window/main_window.h"
#include "core/window_host.h"

namespace lorvane {

namespace {

class QtWindowHost final : public WindowHost {
 public:
  ~QtWindowHost() override {
    window_.reset();
    application_.reset();
  }

  bool show_main_window(Session& session) override {
    if (window_) return true;
    if (!application_) {
      if (QApplication::instance() == nullptr) {
        application_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationName("Lorvane");
      }
    }
    window_ = std::make_unique<MainWindow>(session);
    session.ui = window_.get();
    session_ = &session;
    window_->show();
    return true;
  }

  void run_event_loop() override {
    if (!window_) return;
    if (window_->isVisible()) QApplication::exec();
    // The window is closed: it goes now, while its session is still alive.
    if (session_) session_->ui = nullptr;
    window_.reset();
  }

  void process_events_once() override { QApplication::processEvents(); }

 private:
  int argc_ = 1;
  char name_[8] = "lorvane";
  char* args_[2] = {name_, nullptr};
  char** argv_ = args_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<MainWindow> window_;
  Session* session_ = nullptr;
};

}  // namespace

}  // namespace lorvane

extern "C" __attribute__((visibility("default"))) lorvane::WindowHost*
lorvane_create_window_host() {
  return new lorvane::QtWindowHost;
}
