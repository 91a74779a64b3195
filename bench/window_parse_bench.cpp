// A parse with the main window open against the same parse without it and with hooks that do
// nothing: the window's hooks run for every value (activity, event handling), throttled so that
// handling the window's events costs at most about 10 % (window / idle hooks). With any window,
// template detection also makes the passes whose counts the window shows, which a run without
// one skips when the project has a single subsection (window / no window). The document: the
// demo project's notice with N items (6 values each), parsed R times in each mode, alternating;
// prints the median of each and the ratios.
//   window_parse_bench [ITEMS=17000] [RUNS=7]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "app/main_window/main_window.h"
#include "app/open_project.h"
#include "app/system_env.h"
#include "detect/detection.h"
#include "parser/parse_file.h"

namespace fs = std::filesystem;
using namespace lorvane;

namespace {

std::string document(int items) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns2:export xmlns:ns2=\"x\">\n<ns2:notice>\n"
         "<number>0373100000124000001</number><publishDate>2024-05-01T10:30:00</publishDate>\n"
         "<lots><lot number=\"1\"><title>Paper</title><maxPrice>125000.50</maxPrice><items>\n";
  for (int i = 0; i < items; ++i) {
    out << "<item code=\"17.12." << i << "\" unit=\"pcs\"><name>Paper A4 " << i
        << "</name><quantity>" << i << "</quantity><price>250.00</price><isDrug>false</isDrug>"
        << "</item>\n";
  }
  out << "</items></lot></lots>\n</ns2:notice>\n</ns2:export>\n";
  return out.str();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int items = argc > 1 ? std::atoi(argv[1]) : 17000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);

  const fs::path home =
      fs::temp_directory_path() / ("lorvane-window-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  std::ostringstream discard;
  Console console(discard);
  Session session(console);
  session.folders = *get_system_env(console, home.string());
  fs::create_directories(session.folders.projects_folder());
  fs::copy(fs::path(LORVANE_SOURCE_DIR) / "samples" / "demo",
           session.folders.projects_folder() / "demo", fs::copy_options::recursive);
  session.parser_state.show_ui = false;
  install_template_detection(session);
  open_project(session, std::string("demo"));
  const fs::path xml = home / "big.xml";
  std::ofstream(xml) << document(items);
  session.parser_state.file_full_path = xml.string();
  session.parser_state.section_name = Value::word("notice");
  session.parser_state.sub_section_name = Value::word("tender");

  MainWindow window(session);
  window.show();
  QApplication::processEvents();

  // Hooks that do nothing: what the engine itself does differently when a window listens.
  UiHooks idle_hooks;
  std::vector<double> plain, windowed, idle;
  std::size_t rounds = 0;
  for (int r = 0; r < runs + 1; ++r) {
    for (int mode : {0, 1, 2}) {
      const bool with_window = mode == 1;
      session.ui = mode == 0 ? nullptr : mode == 1 ? static_cast<UiHooks*>(&window) : &idle_hooks;
      session.parser_state.file_checksum.reset();
      const std::size_t before = window.event_rounds();
      const auto start = std::chrono::steady_clock::now();
      lorvane::discard(parse_file(session));
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (r == 0) continue;  // warm-up
      (mode == 0 ? plain : mode == 1 ? windowed : idle).push_back(ms);
      if (with_window) rounds = window.event_rounds() - before;
    }
  }
  session.ui = nullptr;
  const double a = median(plain), b = median(windowed);
  std::cout << "values: about " << items * 6 << " (" << items << " items), runs: " << runs << "\n"
            << "no window:   " << a << " ms (median)\n"
            << "idle hooks:  " << median(idle) << " ms (median)\n"
            << "window open: " << b << " ms (median), " << rounds << " rounds of event handling\n"
            << "ratio:       " << b / a << " (window / no window)\n"
            << "hooks ratio: " << b / median(idle) << " (window / idle hooks: what handling the\n"
            << "             window's events costs; the rest is the detection passes a window\n"
            << "             shows and a run without one skips)\n";
  fs::remove_all(home);
  return 0;
}
