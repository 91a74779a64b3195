// Window mode of the built program: started under the offscreen platform it loads the window
// module (every engine symbol the module needs must be exported by the program, or the load
// fails) and keeps running with the window open until it is closed.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "ui/ui_fixture.h"

namespace lorvane::testing {

class WindowModeTest : public QObject {
  Q_OBJECT

 private slots:
  void theProgramOpensItsWindowAndWaits_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    QTest::newRow("with the demo project") << QStringList{"-proj=demo"} << "Opening project: demo";
    QTest::newRow("without a project")
        << QStringList{} << "Create a new or open an existing project";
  }
  void theProgramOpensItsWindowAndWaits() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    TempDir home;
    std::filesystem::create_directories(home.path() / "Lorvane" / "projects");
    std::filesystem::copy(samples_folder() / "demo", home.path() / "Lorvane" / "projects" / "demo",
                          std::filesystem::copy_options::recursive);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString(LORVANE_BINARY_DIR) + "/lorvane", arguments);
    QVERIFY(program.waitForStarted());
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains(line), 10000);
    // Still running a second later: the window is open and the event loop waits for it.
    program.waitForFinished(1000);
    output += program.readAll();
    QVERIFY2(program.state() == QProcess::Running, output.toUtf8());
    QVERIFY2(!output.contains("could not be loaded"), output.toUtf8());
    QVERIFY2(!output.contains("No display"), output.toUtf8());
    program.kill();
    program.waitForFinished();
  }
};

LORVANE_UI_TEST(WindowModeTest);

}  // namespace lorvane::testing

#include "window_mode_test.moc"
