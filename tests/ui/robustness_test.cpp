// Bad input and click orders: a project folder deleted while open, and a long run of clicks in
// a fixed random order over every button and radio button of the "Local File" and "Rules" pages.
// The window must stay usable, write nothing into a missing project, and never crash.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <random>

#include "ui/ui_fixture.h"

namespace lorvane::testing {

namespace {

namespace fs = std::filesystem;

// Makes a sample with two unknown chains, so that one can be filed and the other ignored.
fs::path sample_with_unknown_tags(const fs::path& folder) {
  std::string text = read_text(samples_folder() / "xml" / "notice_0373100000124000001.xml");
  const std::string marker = "<number>0373100000124000001</number>";
  // Throws std::out_of_range when the sample lacks the marker, as find then gives npos.
  text.replace(text.find(marker), marker.size(), marker + "<remark>a</remark><note>b</note>");
  write_text(folder / "sample.xml", text);
  return folder / "sample.xml";
}

// Returns the first enabled button with this exact text, or null. Disabled ones are passed over,
// so a caller that clicks the result needs the button to be enabled.
QPushButton* find_button(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text && b->isEnabled()) return b;
  return nullptr;
}

}  // namespace

class RobustnessTest : public QObject {
  Q_OBJECT

 private slots:
  void aProjectFolderDeletedWhileOpen() {
    UiProject p;
    LocalFilePage& page = p.local();
    page.select_xml_file(QString::fromStdString(sample_with_unknown_tags(p.home()).string()));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 2);
    // Deleted after the parse, so the page still holds chains and a template in memory and each
    // button below has something to write.
    fs::remove_all(p.project_folder());

    // Template save, a rule editor's save, filing a chain, ignoring one, a parse: messages only.
    p.local().section_radios().back()->click();
    // The change to the text is what enables "Save"; without it the click would test nothing.
    page.template_area()->setPlainText(page.template_area()->toPlainText() + "\nremark: none");
    QTest::mouseClick(page.button("Save"), Qt::LeftButton);
    QTest::mouseClick(
        find_button(p.rules().section_panel(RulesPage::Editor::Grow, "notice"), "Save"),
        Qt::LeftButton);
    // Lets pending events run before the list is used again.
    QTest::qWait(0);
    page.unknown_chains()->setCurrentRow(0);
    page.key_field()->setText("number");
    QTest::mouseClick(page.button("Add to Rules"), Qt::LeftButton);
    // Selected anew, as the button before may have changed the list or its selection.
    page.unknown_chains()->setCurrentRow(0);
    QTest::mouseClick(page.button("Add to Ignore"), Qt::LeftButton);
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    // A single file is enough to fail: saving must not bring the folder back. The message lists
    // the paths, which point to the action that wrote them.
    if (fs::exists(p.project_folder())) {
      std::string written;
      for (const auto& e : fs::recursive_directory_iterator(p.project_folder()))
        written += e.path().string() + "\n";
      QFAIL(("written into the deleted project:\n" + written + p.output()).c_str());
    }
    QVERIFY(page.isEnabled());
    QVERIFY(!p.session().engine_run_active);
  }

  void openingAMissingProjectLeavesNothingToStartOrWrite() {
    UiProject p;
    LocalFilePage& page = p.local();
    // The folder exists just long enough to enter the list, which then names a project that is
    // gone.
    fs::create_directories(p.project_folder("gone"));
    page.fill_project_list();
    const int index = page.project_list()->findText("gone");
    page.project_list()->setCurrentIndex(index);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it
    // itself.
    emit page.project_list()->activated(index);
    fs::remove_all(p.project_folder("gone"));
    QTest::mouseClick(page.open_button(), Qt::LeftButton);
    QVERIFY(p.output().find("[ERROR] project folder do not exists:") != std::string::npos);
    for (const char* b : {"Morpology", "Parse", "To SQL", "Add Section", "Add Subsection"})
      QVERIFY2(!page.button(b)->isEnabled(), b);
    QWidget* panel = p.rules().section_panel(RulesPage::Editor::Grow, "notice");
    // click() does nothing on a disabled button, so the whole panel can be pressed whatever its
    // state.
    for (QPushButton* b : panel->findChildren<QPushButton*>()) b->click();
    QVERIFY(!fs::exists(p.project_folder("gone")));
    // The open button still opens a project that exists.
    const int demo = page.project_list()->findText("demo");
    page.project_list()->setCurrentIndex(demo);
    emit page.project_list()->activated(demo);
    QTest::mouseClick(page.open_button(), Qt::LeftButton);
    // A failed opening must not block the next one.
    QVERIFY(page.button("Parse")->isEnabled());
  }

  void clicksInAnyOrderNeverCrash() {
    UiProject p;
    LocalFilePage& page = p.local();
    page.select_xml_file(QString::fromStdString(sample_with_unknown_tags(p.home()).string()));
    // The seed is fixed and the standard defines mt19937's sequence, so a failing step can be
    // repeated. Plain remainders keep it that way, as library distributions may differ.
    std::mt19937 random(20250326);
    // A mix of empty, readable and unreadable template texts.
    const QStringList texts = {"", "number: none", "number: [unclosed", "remark: none lots: []",
                               "x"};
    for (int step = 0; step < 400; ++step) {
      // Collected anew at each step: clicks can add and remove sections, so button pointers must
      // not be kept from one step to the next.
      QList<QAbstractButton*> targets;
      for (QWidget* root : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&p.rules())}) {
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
          // The file chooser is modal; the new-project button would create projects at random.
          if (b->text() == "Select XML" || b == page.new_project_button()) continue;
          // Only buttons a user could press now, neither disabled nor hidden.
          if (b->isEnabled() && b->isVisibleTo(&p.window())) targets << b;
        }
      }
      // The values 3 to 5 fall to the default, so half of the draws click and the rest change the
      // input that later clicks act on.
      switch (random() % 6) {
        case 0:
          page.template_area()->setPlainText(texts[int(random() % texts.size())]);
          break;
        case 1:
          page.key_field()->setText(random() % 2 ? "remark" : "-~number");
          page.section_name_field()->setText(random() % 2 ? "extra" : "");
          break;
        case 2:
          // An empty list would mean a remainder by zero; the click below has the same guard.
          if (page.unknown_chains()->count() > 0)
            page.unknown_chains()->setCurrentRow(int(random() % page.unknown_chains()->count()));
          break;
        default:
          if (!targets.isEmpty()) targets[int(random() % targets.size())]->click();
      }
      QApplication::processEvents();
      // Checked after each step, so an engine left held is noticed at the click that caused it.
      QVERIFY(!p.session().engine_run_active);
    }
    QVERIFY(p.window().isVisible());
  }
};

LORVANE_UI_TEST(RobustnessTest);

}  // namespace lorvane::testing

#include "robustness_test.moc"
