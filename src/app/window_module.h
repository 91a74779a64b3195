// The window host of the program: the main window lives in a module (a shared library beside the
// executable) that is loaded only when a window is shown, so a run without a window neither
// loads the window toolkit nor pays for its start-up.
#pragma once

#include <filesystem>
#include <memory>

#include "core/window_host.h"

namespace lorvane {

// The entry point the module exports: makes the host that owns the toolkit and the window.
inline constexpr const char* kWindowModuleEntry = "lorvane_create_window_host";
inline constexpr const char* kWindowModuleFile = "liblorvane_window.so";
using CreateWindowHost = WindowHost* (*)();
// The module's check that the toolkit starts on the environment's display (run in a child).
inline constexpr const char* kWindowModuleProbe = "lorvane_probe_window_display";
using ProbeWindowDisplay = int (*)();

// True when the environment names a display the toolkit can show a window on (DISPLAY,
// WAYLAND_DISPLAY, or a platform chosen with QT_QPA_PLATFORM such as "offscreen").
bool display_available();

class ModuleWindowHost final : public WindowHost {
 public:
  // `module` is the module's path; empty: the module beside the running executable.
  explicit ModuleWindowHost(std::filesystem::path module = {});
  ~ModuleWindowHost() override;
  ModuleWindowHost(const ModuleWindowHost&) = delete;
  ModuleWindowHost& operator=(const ModuleWindowHost&) = delete;

  bool show_main_window(Session& session) override;
  void run_event_loop() override;
  void process_events_once() override;

 private:
  bool load(Session& session);
  std::filesystem::path module_;
  void* handle_ = nullptr;
  std::unique_ptr<WindowHost> window_;
  bool refused_ = false;  // the reason was printed; later openings try no more
};

}  // namespace lorvane
