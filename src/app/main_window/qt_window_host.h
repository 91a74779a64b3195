// The toolkit side of the window host: the application object (made here unless one exists),
// the main window over the session, and the event loop.
#pragma once

#include <memory>

#include "core/window_host.h"

class QApplication;

namespace lorvane {

class MainWindow;

class QtWindowHost final : public WindowHost {
 public:
  QtWindowHost();
  ~QtWindowHost() override;
  QtWindowHost(const QtWindowHost&) = delete;
  QtWindowHost& operator=(const QtWindowHost&) = delete;

  bool show_main_window(Session& session) override;
  void run_event_loop() override;
  void process_events_once() override;

  MainWindow* window() const { return window_.get(); }
  // Closes and removes the window (the session has no hooks afterwards).
  void close_window();

 private:
  int argc_ = 1;
  char name_[8] = "lorvane";
  char* args_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<MainWindow> window_;
  Session* session_ = nullptr;
};

}  // namespace lorvane
