// The "Rules" page over a real project: each section editor's "Save" writes through the rule
// file's generator into the open project, the matching and ignore editors remove and save, and
// a rules file that does not load is not overwritten.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "project/project_loaders.h"
#include "ui/ui_fixture.h"

namespace lorvane::testing {

namespace {

namespace fs = std::filesystem;

// The value field of the row whose key field shows `key` (or the first empty row for "").
QLineEdit* value_field(QWidget* panel, const QString& key) {
  // Without a grid named "rows" the pointer stays null, the loop condition stops at once, and the
  // caller gets nullptr.
  auto* grid = panel->findChild<QGridLayout*>("rows");
  // rowCount() covers the rows the layout has allocated, so a position can be empty; hence the
  // null test on both cells.
  for (int r = 0; grid && r < grid->rowCount(); ++r) {
    QLayoutItem* k = grid->itemAtPosition(r, 0);
    QLayoutItem* v = grid->itemAtPosition(r, 1);
    if (!k || !v) continue;
    auto* key_edit = qobject_cast<QLineEdit*>(k->widget());
    // The first match from the top wins. Keys are compared with the text now in the field, so a
    // key just typed by a test counts too.
    if (key_edit && key_edit->text() == key) return qobject_cast<QLineEdit*>(v->widget());
  }
  return nullptr;
}
// Rows count from 0, and column 0 holds the key, as in value_field. A missing grid, an empty cell
// or another kind of widget gives nullptr.
QLineEdit* key_field(QWidget* panel, int row) {
  auto* grid = panel->findChild<QGridLayout*>("rows");
  QLayoutItem* item = grid ? grid->itemAtPosition(row, 0) : nullptr;
  return item ? qobject_cast<QLineEdit*>(item->widget()) : nullptr;
}
QPushButton* save_button(QWidget* panel) {
  // The search goes through nested children as well, and the label must match exactly.
  for (QPushButton* b : panel->findChildren<QPushButton*>())
    if (b->text() == "Save") return b;
  return nullptr;
}
// Reads from disk on each call, so the tests compare what was saved and not what the page holds.
// With "grow-rules.lvb" and "other" the path is other/rules/grow-rules.lvb under the projects
// folder.
std::string rules_file(UiProject& p, const char* name, const std::string& project = "demo") {
  return read_text(p.project_folder(project) / "rules" / name);
}

}  // namespace

// Each slot builds its own UiProject, which copies the bundled demo into a temporary user folder.
// The saves of one test therefore cannot reach another test or the samples.
class RulesPageTest : public QObject {
  Q_OBJECT

 private slots:
  void sixEditorsInOrder() {
    UiProject p;
    QTabWidget* editors = p.rules().editors();
    QStringList names;
    for (int i = 0; i < editors->count(); ++i) names << editors->tabText(i);
    // The order matters outside this test: the screenshot program selects these tabs by index 0 to
    // 5 and names its pictures in the same sequence.
    QCOMPARE(names, QStringList({"Tags Matching", "Ignored Tags", "Grow Rules",
                                 "Database Constraints", "Injection Rules", "Tag Casting Rules"}));
  }

  void castingSaveWritesTheActionAndTheTags() {
    UiProject p;
    QWidget* panel = p.rules().section_panel(RulesPage::Editor::Casting, "notice");
    QVERIFY(panel);
    QCOMPARE(value_field(panel, "integer-list")->text(), QString("year quantity lot_number"));
    // The key of a casting row cannot be edited, unlike in the grow and constraints editors, where
    // the next test types a new key.
    QVERIFY(!key_field(panel, 0)->isEnabled());
    value_field(panel, "integer-list")->setText("price count");
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    const std::string text = rules_file(p, "tags-casting-rules.lvb");
    // The saved value is a pair of blocks, the actions and then the tags. The field held just the
    // tags, so the save has to put [to-integer to-float] back in front of [price count].
    QVERIFY2(text.find("integer-list: [[to-integer to-float] [price count]]") != std::string::npos,
             text.c_str());
    // A row nobody touched must come through the save as it was.
    QVERIFY(text.find("float-list: [[to-float] [max_price price]]") != std::string::npos);
    // UiProject clears the captured console at the end of its constructor, so this line was
    // printed after start-up.
    QVERIFY(p.output().find("extract-key-value section-name: notice\n") != std::string::npos);
    // The editor was rebuilt from the reloaded rules.
    QTest::qWait(0);
    // The panel is fetched again because the old pointer belongs to the editor as it was before
    // the rebuild.
    panel = p.rules().section_panel(RulesPage::Editor::Casting, "notice");
    QCOMPARE(value_field(panel, "integer-list")->text(), QString("price count"));
  }

  // QTest pairs this with the slot of the same name without "_data". The editor travels as an int
  // and is cast back there, so the enum needs no metatype declaration.
  void growAndConstraintsSave_data() {
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    // Grow rules are written as quoted strings, so the two typed words become ["extra" "more"].
    QTest::newRow("grow") << int(RulesPage::Editor::Grow) << "grow-rules.lvb"
                          << "extra"
                          << "extra more"
                          << "extra: [\"extra\" \"more\"]";
    // Constraints are written as bare words: "a b" becomes [a b], without quotes.
    QTest::newRow("constraints") << int(RulesPage::Editor::Constraints)
                                 << "db-constraints-rules.lvb"
                                 << "extra"
                                 << "a b"
                                 << "extra: [a b]";
  }
  void growAndConstraintsSave() {
    QFETCH(int, editor);
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, written);
    UiProject p;
    QWidget* panel = p.rules().section_panel(static_cast<RulesPage::Editor>(editor), "notice");
    QVERIFY(panel);
    // The empty row after the existing rules takes the new one.
    auto* grid = panel->findChild<QGridLayout*>("rows");
    // Each row puts two items in the grid, so 6 items mean 3 rows and the last index is 6 / 2 - 1
    // = 2. An extra item in the grid, such as a heading, would break this count.
    const int last = grid->count() / 2 - 1;
    key_field(panel, last)->setText(key);
    qobject_cast<QLineEdit*>(grid->itemAtPosition(last, 1)->widget())->setText(value);
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    // The temporary from toUtf8() lives until the end of this statement, long enough for the call
    // that reads the file.
    const std::string text = rules_file(p, file.toUtf8().constData());
    QVERIFY2(text.find(written.toStdString()) != std::string::npos, text.c_str());
    // The existing rules are kept.
    QVERIFY2(text.find("lots:") != std::string::npos, text.c_str());
  }

  void injectionSaveKeepsWhatItDoesNotShow() {
    UiProject p;
    // The file is replaced under the open project, so the rules in memory and the page are both
    // out of date until the reload and rebuild below.
    write_text(
        p.project_folder() / "rules" / "injection-rules.lvb",
        "notice: [\n    enumerate-nodes: [item]\n    inject-tag-to-every-children: [number]\n"
        "    injection-tag-and-recipients: [\n        lot_number: [item]\n    ]\n"
        "    change-value-for-this-tag: [a b]\n]\n");
    // Emptied first, so that rules read when the project was opened cannot satisfy the checks
    // below.
    p.session().project_state.injection_rules = Value::empty_map();
    // A false result is the good outcome of the loader, hence the negation.
    QVERIFY(!load_injection_rules_rules(p.session()));
    p.rules().rebuild();
    QTest::qWait(0);
    QWidget* panel = p.rules().section_panel(RulesPage::Editor::Injection, "notice");
    QVERIFY(panel);
    for (QLineEdit* f : panel->findChildren<QLineEdit*>())
      if (f->accessibleName() == "enumerate-nodes") f->setText("item lot");
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    const std::string text = rules_file(p, "injection-rules.lvb");
    // Three checks on one save: the edited key has the new value, while the nested map and the key
    // this test never edits keep theirs.
    QVERIFY2(text.find("enumerate-nodes: [item lot]") != std::string::npos, text.c_str());
    QVERIFY2(text.find("lot_number: [item]") != std::string::npos, text.c_str());
    QVERIFY2(text.find("change-value-for-this-tag: [a b]") != std::string::npos, text.c_str());
  }

  void savingAfterChoosingAnotherProjectWritesIntoTheOpenOne() {
    UiProject p;
    // The copy has to exist before fill_project_list() runs, or findText() would return -1. It
    // must be recursive to bring the rules folder along.
    fs::copy(p.project_folder(), p.project_folder("other"), fs::copy_options::recursive);
    LocalFilePage& local = p.local();
    local.fill_project_list();
    const int other = local.project_list()->findText("other");
    QVERIFY(other >= 0);
    local.project_list()->setCurrentIndex(other);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so the test
    // sends it by hand.
    emit local.project_list()->activated(other);
    // Taken after the other project is chosen and before the save, so the comparison below covers
    // the save alone.
    const std::string other_before = rules_file(p, "grow-rules.lvb", "other");
    QWidget* panel = p.rules().section_panel(RulesPage::Editor::Grow, "notice");
    value_field(panel, "lot")->setText("lot lotItem");
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    QVERIFY(rules_file(p, "grow-rules.lvb").find("\"lotItem\"") != std::string::npos);
    // The whole text is compared, so a change anywhere in the other project's file fails the test.
    QCOMPARE(rules_file(p, "grow-rules.lvb", "other"), other_before);
    QCOMPARE(p.session().project_state.project_name.value_or(""), std::string("demo"));

    // The chosen project opens only through the open button.
    QTest::mouseClick(local.open_button(), Qt::LeftButton);
    QCOMPARE(p.session().project_state.project_name.value_or(""), std::string("other"));
  }

  void aRulesFileThatDoesNotLoadIsNotOverwritten() {
    UiProject p;
    const fs::path file = p.project_folder() / "rules" / "grow-rules.lvb";
    write_text(file, "notice: [lots: [\"lots\"]");  // unclosed
    // The project was opened while the file was still good; the broken text arrived afterwards,
    // and pressing Save must not replace it.
    QWidget* panel = p.rules().section_panel(RulesPage::Editor::Grow, "notice");
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    QCOMPARE(read_text(file), std::string("notice: [lots: [\"lots\"]"));
    // A refused save must leave the page usable.
    QVERIFY(p.rules().isEnabled());

    fs::remove(file);  // a file deleted while the project is open
    QTest::qWait(0);
    panel = p.rules().section_panel(RulesPage::Editor::Grow, "notice");
    QTest::mouseClick(save_button(panel), Qt::LeftButton);
    // Save must not bring the deleted file back either.
    QVERIFY(!fs::exists(file));
  }

  void matchingEditorRemovesAndSaves() {
    UiProject p;
    RulesPage& rules = p.rules();
    // The tester checks the model's consistency at each change while it lives. Declared after the
    // project, it is destroyed before the window and its model.
    QAbstractItemModelTester sections(rules.matching_sections()->model());
    QCOMPARE(rules.matching_sections()->count(), 1);
    rules.choose_matching_section("notice");
    // Choosing a section also records it in the session's parser state, not just in the list.
    QVERIFY(p.session().parser_state.alias_section_name.has_symbol());
    QListWidget* chains = nullptr;
    for (QListWidget* l : rules.editor(RulesPage::Editor::Matching)->findChildren<QListWidget*>())
      if (l->accessibleName() == "Chains of buyer_inn") chains = l;
    QVERIFY(chains);
    QAbstractItemModelTester chains_model(chains->model());
    QCOMPARE(chains->count(), 1);
    // Removal works on the current row, so one has to be selected first.
    chains->setCurrentRow(0);
    for (QPushButton* b : rules.editor(RulesPage::Editor::Matching)->findChildren<QPushButton*>())
      if (b->accessibleName() == "Remove the selected chain of buyer_inn") b->click();
    // Read through the same pointer, so the removal has to change the existing list widget and not
    // replace it.
    QCOMPARE(chains->count(), 0);
    for (QPushButton* b : rules.editor(RulesPage::Editor::Matching)->findChildren<QPushButton*>())
      if (b->accessibleName() == "Save the matching rules") b->click();
    // The pair of checks matters: a save that wrote out an empty section would pass the first and
    // fail the second.
    QVERIFY(rules_file(p, "tags-matching-rules.lvb").find("notice buyer inn") == std::string::npos);
    QVERIFY(rules_file(p, "tags-matching-rules.lvb").find("notice buyer fullName") !=
            std::string::npos);
  }

  void ignoreEditorRemovesSavesAndDiscards() {
    UiProject p;
    RulesPage& rules = p.rules();
    QAbstractItemModelTester entries(rules.ignore_entries()->model());
    rules.choose_ignore_section("notice");
    QCOMPARE(rules.ignore_entries()->count(), 2);
    rules.ignore_entries()->setCurrentRow(0);
    rules.remove_selected_ignore();
    QCOMPARE(rules.ignore_entries()->count(), 1);
    // Discard brings the removed entry back, from 1 to 2, so the removal is repeated below before
    // it is saved.
    rules.discard_ignores();
    QCOMPARE(rules.ignore_entries()->count(), 2);
    rules.ignore_entries()->setCurrentRow(0);
    rules.remove_selected_ignore();
    rules.save_ignores();
    const std::string text = read_text(p.project_folder() / "ignores" / "notice.txt");
    // Two entries less the first leave one block, and the comparison covers the whole file with
    // its final newline.
    QCOMPARE(text, std::string("[\"notice\" \"lots\" \"lot\" \"items\" \"item\"]\n"));
  }
};

// Registers the class before main() runs, under this source file's stem, "rules_page_test", which
// the test runner accepts as its first argument.
LORVANE_UI_TEST(RulesPageTest);

}  // namespace lorvane::testing

#include "rules_page_test.moc"
