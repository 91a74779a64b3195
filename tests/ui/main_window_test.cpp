// The window as a whole: title, size and pages, the About page, the hooks' throttled event
// handling, and a close asked for while a run holds the engine.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/engine_run.h"
#include "ui/ui_fixture.h"

namespace lorvane::testing {

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void titleSizeAndPages() {
    UiProject p;
    MainWindow& w = p.window();
    QCOMPARE(w.windowTitle(), QString("Lorvane"));
    QCOMPARE(w.size(), QSize(1310, 640));
    QStringList pages;
    for (int i = 0; i < w.tabs()->count(); ++i) pages << w.tabs()->tabText(i);
    QCOMPARE(pages, QStringList({"Local File", "Database", "Settings", "Rules", "About"}));
  }

  void aboutPage() {
    UiProject p;
    QWidget* about = p.window().tabs()->widget(4);
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains("Lorvane"));
    QVERIFY(texts.contains("Projects folder:"));
    QVERIFY(texts.contains("Build date:"));
    QVERIFY(texts.contains("26-Mar-2025"));
    QVERIFY(texts.contains(QString::fromStdString((p.home() / "Lorvane").string())));
  }

  void eventsAreHandledBetweenValuesButThrottled() {
    UiProject p;
    MainWindow& w = p.window();
    // The window's first paint is done before the measure, so that a slow build's first round
    // does not stand for the throttling.
    QApplication::processEvents();
    bool handled = false;
    QTimer::singleShot(0, &w, [&] { handled = true; });
    const std::size_t rounds = w.event_rounds();
    QElapsedTimer clock;
    clock.start();
    std::size_t calls = 0;
    // As a parse calls it, once or twice per value, for at least two intervals and two rounds
    // (at most five seconds).
    const auto interval = MainWindow::kEventInterval.count();
    while ((clock.elapsed() < 2 * interval + 20 || w.event_rounds() - rounds < 2) &&
           clock.elapsed() < 5000) {
      w.process_events_once();
      ++calls;
    }
    QVERIFY(handled);  // a click (the Stop button) reaches a running parse
    const std::size_t handled_rounds = w.event_rounds() - rounds;
    // Rounds repeat, but no more often than once an interval, and never for every call.
    QVERIFY2(handled_rounds >= 2 &&
                 handled_rounds <= static_cast<std::size_t>(clock.elapsed() / interval) + 1,
             QByteArray::number(qulonglong(handled_rounds)));
    QVERIFY(calls >= 64 * handled_rounds);
  }

  void sizeAndLastProjectRememberedInTheUserFolder() {
    UiProject p;
    p.window().resize(900, 500);
    QVERIFY(p.window().close());
    QVERIFY(std::filesystem::exists(p.home() / "Lorvane" / "window.ini"));
    std::filesystem::create_directories(p.project_folder("aaa"));  // listed before "demo"
    p.session().project_state.project_name.reset();  // as at a start without a project
    MainWindow again(p.session());
    // (the offscreen platform adds its frame to the restored height)
    QCOMPARE(again.width(), 900);
    QVERIFY2(again.height() >= 500 && again.height() < 560, QByteArray::number(again.height()));
    QCOMPARE(again.local_file_page()->project_list()->currentText(), QString("demo"));
    QVERIFY(!std::filesystem::exists(p.project_folder() / "window.ini"));
  }

  void closingDuringARunWaitsForItsEnd() {
    UiProject p;
    MainWindow& w = p.window();
    {
      auto run = EngineRun::try_start(p.session());
      w.set_busy(true);
      p.session().parser_state.is_process_active = true;
      QVERIFY(!w.close());
      QVERIFY(w.isVisible());
      QVERIFY(!p.session().parser_state.is_process_active);  // a processing run stops
    }
    w.set_busy(false);
    QTRY_VERIFY(!w.isVisible());
  }
};

LORVANE_UI_TEST(MainWindowTest);

}  // namespace lorvane::testing

#include "main_window_test.moc"
