// Writes a PNG of each page of the main window into the folder given as the first argument:
// the demo project opened, a bundled sample (with a few tags no rule knows) detected and parsed,
// then the record, the JSON and the SQL, each rule editor and the About page.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <cstdlib>
#include <iostream>

#include "ui/ui_fixture.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool shoot(QWidget& window, const QString& folder, const QString& name) {
  settle();
  const QString file = folder + "/" + name + ".png";
  if (!window.grab().save(file)) {
    std::cerr << "screenshots: cannot write " << file.toStdString() << "\n";
    return false;
  }
  std::cout << file.toStdString() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: lorvane_screenshots OUTPUT-FOLDER\n";
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);

  lorvane::testing::UiProject project;
  auto& window = project.window();
  window.resize(1310, 640);
  auto& local = project.local();
  // The sample is taken from the user folder, so the pictures show a path a user would see. It
  // gets tags no rule knows, one of them in every item, to show the unknown-chains list.
  const auto sample = project.home() / "notice_0373100000124000001.xml";
  std::string text = lorvane::testing::read_text(lorvane::testing::samples_folder() / "xml" /
                                                 "notice_0373100000124000001.xml");
  const std::string marker = "<number>0373100000124000001</number>";
  text.replace(text.find(marker), marker.size(), marker + "<remark>urgent</remark>");
  for (std::size_t at = text.find("</item>"); at != std::string::npos;
       at = text.find("</item>", at + 40))
    text.insert(at, "<packing>ream</packing>");
  lorvane::testing::write_text(sample, text);
  local.select_xml_file(QString::fromStdString(sample.string()));
  local.run_detection();
  local.run_parse();
  bool ok = shoot(window, folder, "local-file-record");
  local.run_to_json();
  ok &= shoot(window, folder, "local-file-json");
  local.run_to_sql();
  ok &= shoot(window, folder, "local-file-sql");

  auto& rules = project.rules();
  window.tabs()->setCurrentWidget(&rules);
  rules.choose_matching_section("notice");
  rules.choose_ignore_section("notice");
  const char* names[] = {"rules-tags-matching",  "rules-ignored-tags", "rules-grow",
                         "rules-db-constraints", "rules-injection",    "rules-tag-casting"};
  for (int i = 0; i < 6; ++i) {
    rules.editors()->setCurrentIndex(i);
    ok &= shoot(window, folder, names[i]);
  }
  window.tabs()->setCurrentIndex(4);
  ok &= shoot(window, folder, "about");
  return ok ? 0 : 1;
}
