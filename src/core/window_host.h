// What start-up asks of the main window's toolkit: show the window without waiting for it, run
// the event loop until no window is open, and handle pending events once. The program is given
// one host; without a display (or without the window module) the host shows nothing and the
// program goes on as without a window. The engine never includes the window toolkit.
#pragma once

namespace lorvane {

struct Session;

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Shows the main window for the session without waiting for it; true when a window is open
  // afterwards. A host that cannot show one says why in one console line, once.
  virtual bool show_main_window(Session& session) = 0;
  // Runs the event loop until no window is open; returns at once when none is.
  virtual void run_event_loop() = 0;
  // Handles the pending events once, without waiting.
  virtual void process_events_once() = 0;
};

}  // namespace lorvane
