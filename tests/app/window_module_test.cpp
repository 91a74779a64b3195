// The window host of the program: without a display it shows nothing and says so once; a
// module that cannot be loaded is reported the same way; the program goes on without a window.
#include "app/window_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/console.h"
#include "core/session.h"

namespace lorvane {
namespace {

// Sets the display variables for one test and puts them back afterwards.
class DisplayEnvironment {
 public:
  DisplayEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~DisplayEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(WindowModule, WithoutADisplayNoWindowAndOneLine) {
  DisplayEnvironment env;
  EXPECT_FALSE(display_available());
  CapturedConsole out;
  Session session(out.console);
  ModuleWindowHost host("/nonexistent/liblorvane_window.so");
  EXPECT_FALSE(host.show_main_window(session));
  EXPECT_FALSE(host.show_main_window(session));  // said once
  host.run_event_loop();                         // returns at once
  EXPECT_EQ(out.text(),
            "[WARNING] No display for the main window (DISPLAY, WAYLAND_DISPLAY and "
            "QT_QPA_PLATFORM are unset); going on without it\n");
  EXPECT_FALSE(session.is_ui_loaded());
}

TEST(WindowModule, EachDisplayVariableCounts) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    DisplayEnvironment env;
    setenv(name, "", 1);
    EXPECT_FALSE(display_available()) << name << " set but empty";
    setenv(name, "x", 1);
    EXPECT_TRUE(display_available()) << name;
  }
}

TEST(WindowModule, AModuleThatDoesNotLoadIsReported) {
  DisplayEnvironment env;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  CapturedConsole out;
  Session session(out.console);
  ModuleWindowHost host("/nonexistent/liblorvane_window.so");
  EXPECT_FALSE(host.show_main_window(session));
  EXPECT_EQ(out.text().rfind("[WARNING] The main window could not be loaded (", 0), 0u)
      << out.text();
  EXPECT_NE(out.text().find("; going on without it\n"), std::string::npos);
  EXPECT_FALSE(session.is_ui_loaded());
}

}  // namespace
}  // namespace lorvane
