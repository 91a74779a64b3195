// Runs the registered window test classes: all of them, or those of the file named by the
// first argument (the ctest case). Further arguments go to QTest.
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <iostream>

#include "ui/ui_fixture.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string only;
  std::vector<char*> qtest_args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (only.empty() && argv[i][0] != '-') {
      only = argv[i];
    } else {
      qtest_args.push_back(argv[i]);
    }
  }
  int failures = 0;
  int ran = 0;
  for (const auto& entry : lorvane::testing::ui_tests()) {
    if (!only.empty() && entry.file != only) continue;
    ++ran;
    auto test = entry.make();
    failures += QTest::qExec(test.get(), static_cast<int>(qtest_args.size()), qtest_args.data());
  }
  if (ran == 0) {
    std::cerr << "no window test class in " << only << "\n";
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
