// The "Local File" page in a real window over a real project folder: the enable/disable rules of
// the section list and the template area, the key selection, the new-project field, the busy
// guard, and the round trip of an unknown chain filed under a key.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "core/engine_run.h"
#include "store/notation.h"
#include "ui/ui_fixture.h"

namespace lorvane::testing {

namespace {

namespace fs = std::filesystem;

const fs::path kSample = samples_folder() / "xml" / "notice_0373100000124000001.xml";

// The sample with one element that no rule knows: its chain is reported as unknown.
fs::path sample_with_unknown_tag(const fs::path& folder) {
  // The sample file itself stays untouched; the changed text goes to a copy in `folder`.
  std::string text = read_text(kSample);
  const std::string marker = "<number>0373100000124000001</number>";
  // The marker must occur in the sample: without it find gives npos and replace throws
  // std::out_of_range. The new element lands right after the number, as its sibling.
  text.replace(text.find(marker), marker.size(), marker + "<remark>urgent</remark>");
  const fs::path file = folder / "with_remark.xml";
  write_text(file, text);
  return file;
}

// Finds a radio button by the properties it carries, not by its text, which changes after a run.
// An empty `subsection` asks for the section's own button. The result is null when nothing
// matches, so callers that click it at once rely on the entry being there.
QRadioButton* radio(LocalFilePage& page, const QString& section, const QString& subsection = {}) {
  for (QRadioButton* r : page.section_radios()) {
    if (r->property("section").toString() != section) continue;
    // Both sides must agree on whether a subsection is meant. For radio(page, "notice") the
    // "tender" button is skipped here: the argument is empty (true) but the property is valid
    // (false).
    if (subsection.isEmpty() != !r->property("subsection").isValid()) continue;
    if (!subsection.isEmpty() && r->property("subsection").toString() != subsection) continue;
    return r;
  }
  return nullptr;
}

// The enabled state of the named buttons, as "name=0/1" in the order given.
QString states(LocalFilePage& page, const QStringList& names) {
  QStringList out;
  for (const QString& n : names) out << n + "=" + (page.button(n)->isEnabled() ? "1" : "0");
  return out.join(' ');
}

// The expected strings below list the buttons in this order, so a change here must be made there
// too.
const QStringList kSectionButtons = {"Add Section",   "Add Subsection", "Delete Selected",
                                     "Submit Delete", "Unselect All",   "Save"};

}  // namespace

// Qt Test runs each private slot as a test of its own, with keySelection_data feeding
// keySelection. Each test builds its own UiProject, so no test depends on what an earlier one left
// in a folder or session.
class LocalFilePageTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutAProjectNothingStartsUntilOneIsOpened() {
    // With false the demo project exists and is listed, but is not open.
    UiProject p(false);
    LocalFilePage& page = p.local();
    for (const char* b :
         {"Morpology", "Parse", "To SQL", "Send SQL to DB", "To JSON", "Send JSON to NoSQL",
          "Add Section", "Add Subsection", "Delete Selected", "Unselect All"})
      QVERIFY2(!page.button(b)->isEnabled(), b);
    // The list already names the project before the click, so its text alone does not tell that a
    // project is open; the session's project_name does.
    QCOMPARE(page.project_list()->currentText(), QString("demo"));
    QTest::mouseClick(page.open_button(), Qt::LeftButton);
    QCOMPARE(p.session().project_state.project_name.value_or(""), std::string("demo"));
    for (const char* b :
         {"Morpology", "Parse", "To SQL", "Send SQL to DB", "To JSON", "Send JSON to NoSQL",
          "Add Section", "Add Subsection", "Delete Selected", "Unselect All"})
      QVERIFY2(page.button(b)->isEnabled(), b);
    QVERIFY(radio(page, "notice", "tender") != nullptr);
    QVERIFY(p.output().find("Opening project: demo") != std::string::npos);
  }

  void sectionButtonSequences() {
    UiProject p;
    LocalFilePage& page = p.local();
    // The state right after opening: both add buttons are enabled although no section has been
    // clicked yet.
    QCOMPARE(states(page, kSectionButtons),
             QString("Add Section=1 Add Subsection=1 Delete Selected=1 Submit Delete=0 "
                     "Unselect All=1 Save=0"));

    // A chosen section can take a subsection but no further section, so the two add buttons now
    // differ.
    radio(page, "notice")->click();
    QCOMPARE(states(page, kSectionButtons),
             QString("Add Section=0 Add Subsection=1 Delete Selected=1 Submit Delete=0 "
                     "Unselect All=1 Save=0"));
    QVERIFY(!page.template_area()->isEnabled());
    // The line feed in the searched text matters: it ends the message after the section name, so a
    // message that goes on with a sub-section would not match.
    QVERIFY(p.output().find("selected section: notice\n") != std::string::npos);

    radio(page, "notice", "tender")->click();
    // Subsections do not nest, and only at this level is there a template to edit.
    QCOMPARE(page.button("Add Subsection")->isEnabled(), false);
    QVERIFY(page.template_area()->isEnabled());
    QVERIFY(page.template_area()->toPlainText().contains("buyer_inn: none"));
    QVERIFY(p.output().find("selected section: notice sub-section: tender\n") != std::string::npos);

    // Deleting takes two steps: this click only arms "Submit Delete" and disables itself.
    QTest::mouseClick(page.button("Delete Selected"), Qt::LeftButton);
    QCOMPARE(states(page, {"Delete Selected", "Submit Delete"}),
             QString("Delete Selected=0 Submit Delete=1"));

    // Pressed in place of "Submit Delete", this drops the pending deletion as well as the
    // selection.
    QTest::mouseClick(page.button("Unselect All"), Qt::LeftButton);
    // Not the same as the state after opening: "Add Subsection" and "Delete Selected" are now off,
    // as there is no entry for them to act on.
    QCOMPARE(states(page, kSectionButtons),
             QString("Add Section=1 Add Subsection=0 Delete Selected=0 Submit Delete=0 "
                     "Unselect All=1 Save=0"));
    for (QRadioButton* r : page.section_radios()) QVERIFY(!r->isChecked());
    // The session must forget the section too, not just the radio buttons.
    QVERIFY(p.session().parser_state.section_name.is_none());
  }

  void addAndDeleteASectionAndASubsection() {
    UiProject p;
    LocalFilePage& page = p.local();
    // Starts with nothing selected, the state in which "Add Section" is enabled and "Add
    // Subsection" is not.
    QTest::mouseClick(page.button("Unselect All"), Qt::LeftButton);
    QTest::keyClicks(page.section_name_field(), "orders");
    QTest::mouseClick(page.button("Add Section"), Qt::LeftButton);
    QVERIFY(radio(page, "orders") != nullptr);
    // Read back from disk, so the test covers the file as well as the view. A new section starts
    // with an empty rule list.
    const std::string grow = read_text(p.project_folder() / "rules" / "grow-rules.lvb");
    QVERIFY2(grow.find("orders: []") != std::string::npos, grow.c_str());

    radio(page, "orders")->click();
    // The same field names sections and subsections. It has to be empty again by now, since
    // keyClicks adds to the text: a leftover "orders" would make "ordersorder", and the lookup
    // below would find nothing.
    QTest::keyClicks(page.section_name_field(), "order");
    QTest::mouseClick(page.button("Add Subsection"), Qt::LeftButton);
    QVERIFY(radio(page, "orders", "order") != nullptr);
    const std::string templates =
        read_text(p.project_folder() / "templates" / "data-templates.lvb");
    QVERIFY2(templates.find("orders:") != std::string::npos, templates.c_str());

    // The selected radio button's entry is the one deleted.
    radio(page, "orders")->click();
    // "Submit Delete" becomes enabled through "Delete Selected", so the order of these two clicks
    // is fixed.
    QTest::mouseClick(page.button("Delete Selected"), Qt::LeftButton);
    QTest::mouseClick(page.button("Submit Delete"), Qt::LeftButton);
    QVERIFY(radio(page, "orders") == nullptr);
    // The neighbouring section and its subsection must outlive the deletion.
    QVERIFY(radio(page, "notice", "tender") != nullptr);
    QVERIFY(read_text(p.project_folder() / "rules" / "grow-rules.lvb").find("orders") ==
            std::string::npos);
  }

  void templateAreaValidation() {
    UiProject p;
    LocalFilePage& page = p.local();
    radio(page, "notice", "tender")->click();
    QPlainTextEdit* area = page.template_area();
    // The text as first shown is the baseline: the page compares later edits with it to tell
    // whether there is something to save.
    const QString stored = area->toPlainText();

    // The bracket opens a list that is not closed, so the text cannot be read. The check runs on
    // the text change itself, without a click.
    area->setPlainText("number: [unclosed");
    QCOMPARE(page.save_status()->text(), QString("Wrong data Format!"));
    QVERIFY(!page.button("Save")->isEnabled());
    QVERIFY(p.output().find("Can't convert data-area to map! It have wrong format\n") !=
            std::string::npos);

    // Corrected but changed: the label clears, the radio buttons wait for "Save".
    area->setPlainText(stored + "\nremark: none");
    QCOMPARE(page.save_status()->text(), QString());
    QVERIFY(page.button("Save")->isEnabled());
    // While an edit is unsaved, neither another section nor a section button can be chosen, so the
    // edit cannot be lost by switching away.
    for (QRadioButton* r : page.section_radios()) QVERIFY(!r->isEnabled());
    for (const char* b : {"Add Section", "Add Subsection", "Delete Selected", "Unselect All"})
      QVERIFY2(!page.button(b)->isEnabled(), b);
    QVERIFY(p.output().find("disable-all-buttons-becase-data-was-changed") != std::string::npos);

    // Back to the stored template: everything is enabled again and nothing is to save.
    area->setPlainText(stored);
    // What counts is the difference from the stored text, not the fact that the area was touched.
    QVERIFY(!page.button("Save")->isEnabled());
    for (QRadioButton* r : page.section_radios()) QVERIFY(r->isEnabled());

    // A template that does not read is never saved.
    const std::string before = read_text(p.project_folder() / "templates" / "data-templates.lvb");
    area->setPlainText("number: [unclosed");
    // "Save" is disabled for this text, as checked above, so the click must have no effect; the
    // file is compared whole.
    QTest::mouseClick(page.button("Save"), Qt::LeftButton);
    QCOMPARE(read_text(p.project_folder() / "templates" / "data-templates.lvb"), before);

    // A changed template saved: the file holds the new key.
    area->setPlainText(stored + "\nremark: none");
    QTest::mouseClick(page.button("Save"), Qt::LeftButton);
    QVERIFY(read_text(p.project_folder() / "templates" / "data-templates.lvb").find("remark") !=
            std::string::npos);
  }

  // Positions count characters in "order-id: none": the key fills 0 to 7, the colon stands at 8
  // and the value at 10 to 13.
  void keySelection_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("key");
    // The end is exclusive, so 0 to 8 selects "order-id", with the colon right behind it.
    QTest::newRow("the key word") << 0 << 8 << "order-id";
    // 12 to 14 selects "ne", the end of the text. No colon follows, so the key field must keep the
    // text it had.
    QTest::newRow("no colon within reach") << 12 << 14 << "before";
  }
  void keySelection() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, key);
    UiProject p;
    LocalFilePage& page = p.local();
    // A known text in the field tells "left alone" from "filled from the selection".
    page.key_field()->setText("before");
    page.template_area()->setPlainText("order-id: none");
    // Selected as a user does: the cursor to the start, then Shift+Right to the end.
    QTextCursor cursor = page.template_area()->textCursor();
    // textCursor() returns a copy, so the move takes effect only once the cursor is set back.
    cursor.setPosition(start);
    page.template_area()->setTextCursor(cursor);
    page.template_area()->setFocus();
    // One key press selects one more character, so the first row passes through seven shorter
    // selections before the whole key. Only the field after the last press is checked.
    for (int i = start; i < end; ++i)
      QTest::keyClick(page.template_area(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(page.key_field()->text(), key);
  }

  void newProjectFieldAndButton() {
    UiProject p;
    LocalFilePage& page = p.local();
    QLineEdit* field = page.new_project_field();
    QPushButton* button = page.new_project_button();
    QVERIFY(!field->isEnabled());
    // The first click only opens the field; no project is created until a name has been typed.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(field->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);  // enabled and empty: disabled again
    QVERIFY(!field->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // Two characters are not enough for a project name, so the button keeps its first icon.
    QTest::keyClicks(field, "ab");
    QCOMPARE(button->text(), QString("📄"));
    // The field now holds "ab c", which is three characters without the space, and the button
    // offers to create.
    QTest::keyClicks(field, " c");
    QCOMPARE(button->text(), QString("➕"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QString("✔️"));
    // Field and button lock after the creation, so a second click cannot create the project again.
    QVERIFY(!button->isEnabled());
    QVERIFY(!field->isEnabled());
    QVERIFY(fs::is_directory(p.project_folder("abc")));  // white space stripped
    // The list gains the stripped name without being filled again by the test.
    QVERIFY(page.project_list()->findText("abc") >= 0);
    // The open project is still the demo.
    QCOMPARE(p.session().project_state.project_name.value_or(""), std::string("demo"));
  }

  void aMissingXmlFileSaysSoAndTheWindowStaysUsable() {
    UiProject p;
    LocalFilePage& page = p.local();
    // Nothing creates this file in the test's home folder, so the run has to find out by itself
    // that it is absent.
    QTest::keyClicks(page.xml_path_field(), (p.home() / "absent.xml").string().c_str());
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QVERIFY(p.output().find("[ERROR] File do not exists: " + (p.home() / "absent.xml").string()) !=
            std::string::npos);
    QVERIFY(page.button("Parse")->isEnabled());
    // A run that fails early must still release the engine; otherwise each later run would be
    // refused.
    QVERIFY(!p.session().engine_run_active);
  }

  void noSecondRunWhileOneHoldsTheEngine() {
    UiProject p;
    LocalFilePage& page = p.local();
    page.select_xml_file(QString::fromStdString(kSample.string()));
    // The spy counts from here on, so signals from choosing the file do not enter the counts
    // below.
    QSignalSpy busy(&page, &LocalFilePage::busy_changed);
    {
      // The engine is held for as long as `run` lives. A second try_start gives an empty optional
      // rather than waiting, and the closing brace of this block releases the engine.
      auto run = EngineRun::try_start(p.session());
      QVERIFY(run.has_value());
      QVERIFY(!EngineRun::try_start(p.session()).has_value());
      // Called directly instead of through clicks, so the guard inside these two methods is tested
      // and not the enabled state of a button.
      page.run_parse();
      page.open_chosen_project();
      // A refused start must not even announce itself: the window would otherwise turn busy for a
      // run that is not there.
      QCOMPARE(busy.count(), 0);
      QVERIFY(p.output().find("size:") == std::string::npos);
    }
    // The same call as in the block above now goes through, which shows that nothing but the held
    // engine stopped it.
    page.run_parse();
    QCOMPARE(busy.count(), 2);  // started and ended
    QVERIFY(p.output().find("Parsing time:") != std::string::npos);
    QVERIFY(page.isEnabled());
  }

  void roundTripFilesAnUnknownChainUnderAKey() {
    UiProject p;
    LocalFilePage& page = p.local();
    // Checks the list's model for consistency at each change while it lives, so it is created
    // before the first run fills the list.
    QAbstractItemModelTester chains_model(page.unknown_chains()->model());
    page.select_xml_file(QString::fromStdString(sample_with_unknown_tag(p.home()).string()));
    QTest::mouseClick(page.button("Morpology"), Qt::LeftButton);
    // The run itself selects the entry that fits the file; no radio button has been clicked yet.
    // It also adds text after the entry's name.
    QVERIFY(radio(page, "notice", "tender")->isChecked());
    QVERIFY(radio(page, "notice", "tender")->text().startsWith("tender: "));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 1);
    QVERIFY2(page.unknown_chains()->item(0)->text().contains("remark"),
             page.unknown_chains()->item(0)->text().toUtf8());
    // After a parse the area shows the values found, where the template had "none".
    QVERIFY(page.template_area()->toPlainText().contains("buyer_inn: \"7701234567\""));

    // Template area: add the key, save; then file the chain under it.
    radio(page, "notice", "tender")->click();
    // The new key has to be in the stored template before a chain is filed under it, so that the
    // value has a place to go.
    page.template_area()->setPlainText(page.template_area()->toPlainText() + "\nremark: none");
    QTest::mouseClick(page.button("Save"), Qt::LeftButton);
    radio(page, "notice", "tender")->click();
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    // The same file was parsed before: one line and not two means that a run replaces the list
    // instead of adding to it.
    QCOMPARE(page.unknown_chains()->count(), 1);
    // The button works on the selected chain and the text of the key field, so both are set first.
    page.unknown_chains()->setCurrentRow(0);
    page.key_field()->setText("remark");
    QTest::mouseClick(page.button("Add to Rules"), Qt::LeftButton);
    // Filing takes the line away at once, without a new parse, and empties the key field for the
    // next chain.
    QCOMPARE(page.unknown_chains()->count(), 0);
    QCOMPARE(page.key_field()->text(), QString());
    const std::string rules = read_text(p.project_folder() / "rules" / "tags-matching-rules.lvb");
    QVERIFY2(rules.find("remark") != std::string::npos, rules.c_str());

    // This parse closes the circle: the new rule matches the chain, so it is no longer unknown,
    // and the element's text "urgent" replaces "none" under its key.
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 0);
    QVERIFY(page.template_area()->toPlainText().contains("remark: \"urgent\""));
    // Parsing the same file repeatedly must not count as parsing it twice.
    QVERIFY(p.output().find("[Warning] File already parsed!") == std::string::npos);
  }

  void addToIgnoreAndCopyTheChain() {
    UiProject p;
    LocalFilePage& page = p.local();
    page.select_xml_file(QString::fromStdString(sample_with_unknown_tag(p.home()).string()));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 1);
    // One selection serves both buttons: copying must leave it in place for "Add to Ignore".
    page.unknown_chains()->setCurrentRow(0);
    QTest::mouseClick(page.button("Copy Tags Chain"), Qt::LeftButton);
    QVERIFY2(QGuiApplication::clipboard()->text().contains("remark"),
             QGuiApplication::clipboard()->text().toUtf8());
    QTest::mouseClick(page.button("Add to Ignore"), Qt::LeftButton);
    // The ignore file is named after the section the sample belongs to.
    const std::string ignores = read_text(p.project_folder() / "ignores" / "notice.txt");
    QVERIFY2(ignores.find("\"remark\"") != std::string::npos, ignores.c_str());
    // A new parse shows that the stored entry is really applied; the line going away after the
    // click would not prove that.
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 0);
  }

  void filtersAndSeveralChainsIgnoredAtOnce() {
    UiProject p;
    LocalFilePage& page = p.local();
    std::string text = read_text(kSample);
    const std::string marker = "<number>0373100000124000001</number>";
    // Three different elements give three chains. "Note" has a capital letter for the filter check
    // below.
    text.replace(text.find(marker), marker.size(),
                 marker + "<remark>a</remark><Note>b</Note><extra>c</extra>");
    write_text(p.home() / "three.xml", text);
    page.select_xml_file(QString::fromStdString((p.home() / "three.xml").string()));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 3);
    // Lines shown, then lines in all.
    QCOMPARE(page.chain_count()->text(), QString("3/3"));

    QTest::keyClicks(page.chain_filter(), "NOTE");  // case does not matter
    QCOMPARE(page.chain_count()->text(), QString("1/3"));
    page.chain_filter()->clear();
    QCOMPARE(page.chain_count()->text(), QString("3/3"));

    QTest::keyClicks(page.section_filter(), "TEND");
    // Only "tender" contains the text, yet both entries count as shown: a subsection cannot appear
    // without its section.
    QCOMPARE(page.section_count()->text(), QString("2/2"));  // the section shows with it
    page.section_filter()->setText("nothing");
    QCOMPARE(page.section_count()->text(), QString("0/2"));
    page.section_filter()->clear();

    // setSelected marks the two outer rows and leaves the one between them alone, so the button
    // gets a selection with a gap. Removing row 0 first would shift row 2, which the handling of
    // several rows has to allow for.
    page.unknown_chains()->item(0)->setSelected(true);
    page.unknown_chains()->item(2)->setSelected(true);
    QTest::mouseClick(page.button("Add to Ignore"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 1);
    QVERIFY(page.unknown_chains()->item(0)->text().contains("Note"));
    const std::string ignores = read_text(p.project_folder() / "ignores" / "notice.txt");
    QVERIFY2(ignores.find("\"remark\"") != std::string::npos, ignores.c_str());
    QVERIFY2(ignores.find("\"extra\"") != std::string::npos, ignores.c_str());
    // The unselected chain must stay out of the file as well as stay in the list.
    QVERIFY2(ignores.find("\"Note\"") == std::string::npos, ignores.c_str());
  }

  // Each line shows how many times its chain occurred in the file; the buttons take the bare
  // chain, a removed line leaves the others' counts, and the next parse counts anew.
  void unknownChainsShowTheirCounts() {
    UiProject p;
    LocalFilePage& page = p.local();
    QAbstractItemModelTester chains_model(page.unknown_chains()->model());
    std::string text = read_text(kSample);
    const std::string marker = "<number>0373100000124000001</number>";
    // Three equal siblings share one chain, so four new elements give two lines.
    text.replace(text.find(marker), marker.size(),
                 marker + "<Note>n</Note><remark>a</remark><remark>b</remark><remark>c</remark>");
    write_text(p.home() / "repeats.xml", text);
    page.select_xml_file(QString::fromStdString((p.home() / "repeats.xml").string()));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    // A reference to the session's own list, so it follows later changes. The indexes below are
    // used before the first line is removed.
    const auto& list = p.session().parser_state.unknown_tag_list;
    QCOMPARE(page.unknown_chains()->count(), 2);
    QCOMPARE(list.size(), std::size_t{2});
    // The role holds the line without its count; text() holds what the user sees.
    const auto line = [&](int row) {
      return page.unknown_chains()->item(row)->data(LocalFilePage::kChainLineRole).toString();
    };
    const auto shown = [&](int row) { return page.unknown_chains()->item(row)->text(); };
    // The line starts with the bare chain and ": ", in the same order as the session's list.
    QVERIFY2(line(0).startsWith(QString::fromStdString(list[0]) + ": "), line(0).toUtf8());
    QVERIFY2(line(1).startsWith(QString::fromStdString(list[1]) + ": "), line(1).toUtf8());
    // The count follows two spaces and a multiplication sign, and is shown even when it is 1.
    QCOMPARE(shown(0), line(0) + QString::fromUtf8("  \u00d71"));
    QCOMPARE(shown(1), line(1) + QString::fromUtf8("  \u00d73"));

    page.unknown_chains()->setCurrentRow(1);
    QTest::mouseClick(page.button("Copy Tags Chain"), Qt::LeftButton);
    // An exact comparison: neither the text after the chain nor the count may reach the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(list[1]));

    // The filter reads the chain line, not its count.
    QTest::keyClicks(page.chain_filter(), "3");
    // The second line ends in "×3" on screen, so a filter over the shown text would give "1/2".
    QCOMPARE(page.chain_count()->text(), QString("0/2"));
    page.chain_filter()->clear();

    page.unknown_chains()->setCurrentRow(0);
    QTest::mouseClick(page.button("Add to Ignore"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 1);
    // The former row 1 has moved up to row 0 and must bring its own count along.
    QVERIFY2(shown(0).endsWith(QString::fromUtf8("  \u00d73")), shown(0).toUtf8());
    const std::string ignores = read_text(p.project_folder() / "ignores" / "notice.txt");
    // The bracket right after the name shows that the stored chain ends with the element, with
    // nothing added.
    QVERIFY2(ignores.find("\"Note\"]") != std::string::npos, ignores.c_str());
    QVERIFY2(ignores.find("\u00d7") == std::string::npos, ignores.c_str());

    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    QCOMPARE(page.unknown_chains()->count(), 1);
    // Counts start from zero in each run; adding to the old one would show 6 here.
    QVERIFY2(shown(0).endsWith(QString::fromUtf8("  \u00d73")), shown(0).toUtf8());
  }

  void activityIndicator() {
    UiProject p;
    LocalFilePage& page = p.local();
    // Before the first run there is no tool tip at all; "idle" appears once the views have been
    // cleared.
    QCOMPARE(page.activity_indicator()->toolTip(), QString());
    page.select_xml_file(QString::fromStdString(kSample.string()));
    QTest::mouseClick(page.button("Parse"), Qt::LeftButton);
    // After the run the indicator shows the last value placed, green.
    QCOMPARE(page.activity_indicator()->toolTip(), QString("value placed"));
    QVERIFY(page.activity_indicator()->styleSheet().contains("rgb(40, 170, 70)"));
    p.window().clear_parse_views();
    QCOMPARE(page.activity_indicator()->toolTip(), QString("idle"));
    QVERIFY(page.activity_indicator()->styleSheet().contains("transparent"));
  }

  void jsonAndSqlAreas() {
    UiProject p;
    LocalFilePage& page = p.local();
    page.select_xml_file(QString::fromStdString(kSample.string()));
    // No "Parse" comes first: the button has to get the values from the chosen file by itself.
    QTest::mouseClick(page.button("To JSON"), Qt::LeftButton);
    QVERIFY(page.json_area()->toPlainText().contains("\"buyer_inn\": \"7701234567\""));
    QVERIFY(page.json_area()->isReadOnly());
    // The file was already read for the JSON, and the SQL must still come out.
    QTest::mouseClick(page.button("To SQL"), Qt::LeftButton);
    QVERIFY(page.sql_area()->toPlainText().contains("INSERT INTO tender"));
    QVERIFY(page.sql_area()->isReadOnly());
    QVERIFY(p.output().find("display-json\n") != std::string::npos);
  }
};

// Q_OBJECT stands in a .cpp file here, so the moc output included below is needed for the test
// slots to be found.
LORVANE_UI_TEST(LocalFilePageTest);

}  // namespace lorvane::testing

#include "local_file_page_test.moc"
