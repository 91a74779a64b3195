// What the window's tests share: one QApplication on the offscreen platform, the folder for
// screenshots, and a copy of the bundled demo project whose queue is a SQLite file of the
// bundled sample documents, opened in a Session as the program opens it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/open_project.h"
#include "core/session.h"
#include "detect/detection.h"
#include "jobs/alerts.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

// The QApplication lives from the first test to the end of the last: it must go before the
// toolkit's own globals do at exit.
class UiEnvironment : public ::testing::Environment {
 public:
  static QApplication& application() {
    static int argc = 1;
    static char name[] = "lorvane_ui_tests";
    static char* argv[] = {name, nullptr};
    if (app_ == nullptr) {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = new QApplication(argc, argv);
    }
    return *app_;
  }
  void SetUp() override { application(); }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  static inline QApplication* app_ = nullptr;
};
inline ::testing::Environment* const kUiEnvironment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

inline QApplication& ui_application() {
  return UiEnvironment::application();
}

inline std::filesystem::path screenshots_folder() {
  auto folder = std::filesystem::path(LORVANE_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

// Saves a PNG of the widget as the window would show it at 1310 by 640.
inline void save_screenshot(QWidget& widget, const std::string& name) {
  widget.resize(1310, 640);
  widget.show();
  QApplication::processEvents();
  widget.grab().save(QString::fromStdString((screenshots_folder() / (name + ".png")).string()));
}

inline void sqlite(const std::filesystem::path& db, const std::string& sql) {
  const auto script = db.parent_path() / "script.sql";
  write_text(script, sql);
  const std::string command = "sqlite3 '" + db.string() + "' < '" + script.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::string sqlite_value(const std::filesystem::path& db, const std::string& sql) {
  const auto out = db.parent_path() / "out.txt";
  const std::string command =
      "sqlite3 '" + db.string() + "' \"" + sql + "\" > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "(sqlite3 failed)";
  std::string text = read_text(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The demo project in a temporary data folder, its queue listing the sample documents
// `rounds` times over, opened with its connections. The console is standard output, as in the
// program (the pages show what it prints), and the Session has the do-nothing hooks of a
// window that shows nothing else.
struct DemoProject {
  TempDir home;
  Console console;
  Session session{console};
  UiHooks window;
  std::filesystem::path project, db, samples;
  int rows = 0;

  explicit DemoProject(int rounds = 1, bool connect = true) {
    ui_application();
    const std::filesystem::path source(LORVANE_SOURCE_DIR);
    samples = source / "samples" / "xml";
    session.folders.app_data_folder = home.path() / "Lorvane";
    session.folders.log_folder = session.folders.app_data_folder / "logs";
    std::filesystem::create_directories(session.folders.queries_folder());
    project = session.folders.projects_folder() / "demo";
    std::filesystem::create_directories(project.parent_path());
    std::filesystem::copy(source / "samples" / "demo", project,
                          std::filesystem::copy_options::recursive);
    db = home.path() / "demo.db";
    std::string sql =
        "CREATE TABLE xml_files (id INTEGER PRIMARY KEY, xml_path TEXT, processed_date TEXT, "
        "parsing_status TEXT, forced_processing TEXT, filling_percent_stat INTEGER);\n";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(samples))
      files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (int r = 0; r < rounds; ++r)
      for (const auto& f : files) {
        sql += "INSERT INTO xml_files (xml_path) VALUES ('" + f + "');\n";
        ++rows;
      }
    sql += read_text(project / "target-tables.sql");
    sqlite(db, sql);
    std::string config = read_text(project / "config.txt");
    set(config, "root-xml-folder", "\"" + samples.string() + "\"");
    set(config, "connect-to-db-at-project-opening", connect ? "true" : "false");
    set(config, "sqlite-db-path", "\"" + db.string() + "\"");
    write_text(project / "config.txt", config);
    install_template_detection(session);
    session.alert = [](Session& s, std::string_view text) { alert_message_generator(s, text); };
    session.parser_state.show_ui = false;
    open_project(session, std::string("demo"));
    session.ui = &window;
  }

  static void set(std::string& config, const std::string& key, const std::string& value) {
    const std::string start = "\n" + key + ":";
    auto at = config.find(start);
    ASSERT_NE(at, std::string::npos) << key;
    auto end = config.find('\n', at + 1);
    config.replace(at + 1, end - at - 1, key + ": " + value);
  }

  std::string waiting() const {
    return sqlite_value(db, "SELECT COUNT(*) FROM xml_files WHERE parsing_status IS NULL");
  }
};

}  // namespace lorvane::testing
