// Shared pieces of the window tests: a registry of the QTest classes (one binary runs them all,
// or those of one file), and a project in a temporary user folder opened in a real main window
// under the offscreen platform.
#pragma once

#include <QApplication>
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/local_file_page.h"
#include "app/main_window/main_window.h"
#include "app/main_window/qt_window_host.h"
#include "app/main_window/rules_page.h"
#include "app/open_project.h"
#include "app/system_env.h"
#include "base/console.h"
#include "core/session.h"
#include "detect/detection.h"
#include "jobs/alerts.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

struct UiTestEntry {
  std::string file;  // the source file's stem, which names the ctest case
  std::string name;
  std::function<std::unique_ptr<QObject>()> make;
};

inline std::vector<UiTestEntry>& ui_tests() {
  static std::vector<UiTestEntry> tests;
  return tests;
}

struct UiTestRegistration {
  UiTestRegistration(const char* file, const char* name,
                     std::function<std::unique_ptr<QObject>()> make) {
    ui_tests().push_back({std::filesystem::path(file).stem().string(), name, std::move(make)});
  }
};

#define LORVANE_UI_TEST(Class)                                              \
  static const ::lorvane::testing::UiTestRegistration Class##_registration( \
      __FILE__, #Class, [] { return std::make_unique<Class>(); })

// The bundled demo project and sample XML files.
inline std::filesystem::path samples_folder() {
  return std::filesystem::path(LORVANE_SOURCE_DIR) / "samples";
}

// A user folder with the demo project (or none), and the main window over its session.
class UiProject {
 public:
  // `open`: open the demo project as start-up does (-proj=demo); otherwise the window shows
  // with no project.
  explicit UiProject(bool open = true) : session_(console_.console) {
    namespace fs = std::filesystem;
    auto folders = get_system_env(console_.console, home_.path().string());
    session_.folders = *folders;
    fs::create_directories(session_.folders.projects_folder());
    fs::copy(samples_folder() / "demo", session_.folders.projects_folder() / "demo",
             fs::copy_options::recursive);
    install_template_detection(session_);
    session_.alert = [](Session& s, std::string_view text) { alert_message_generator(s, text); };
    session_.window_host = &host_;
    if (open) {
      open_project(session_, std::string("demo"));
    } else {
      host_.show_main_window(session_);
    }
    console_.clear();
  }
  ~UiProject() { host_.close_window(); }

  Session& session() { return session_; }
  MainWindow& window() { return *host_.window(); }
  LocalFilePage& local() { return *window().local_file_page(); }
  RulesPage& rules() { return *window().rules_page(); }
  std::filesystem::path project_folder(const std::string& name = "demo") const {
    return session_.folders.projects_folder() / name;
  }
  std::filesystem::path home() const { return home_.path(); }
  // What the program printed since the window opened (or the last clear).
  std::string output() const { return console_.text(); }
  void clear_output() { console_.clear(); }

 private:
  TempDir home_;
  CapturedConsole console_;
  Session session_;
  QtWindowHost host_;
};

}  // namespace lorvane::testing
