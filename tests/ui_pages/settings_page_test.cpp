// The Settings pages offscreen, filled from a configuration and saved back into config.txt.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/main_window/database_console_lines.h"
#include "app/main_window/settings_page.h"
#include "project/config_loader.h"
#include "store/notation.h"
#include "ui_pages/pages_fixture.h"

namespace lorvane {
namespace {

using testing::DemoProject;
using testing::read_text;
using testing::write_text;

// SettingsProject gives each of these keys a non-empty value. The secrecy test depends on that,
// because searching a printed line for an empty text would match at position 0.
const char* const kSecrets[] = {"bot-token", "db-pass", "nosql-pass"};

// The demo project with secrets and a few values away from the defaults in config.txt.
struct SettingsProject : DemoProject {
  // One round of sample rows, with connect-to-db-at-project-opening written as false. The base
  // constructor has already opened the project when this body starts.
  SettingsProject() : DemoProject(1, false) {
    std::string config = read_text(project / "config.txt");
    set(config, "delete-data-before-insert", "true");
    set(config, "bot-token", "\"123456:tok-EN\"");
    set(config, "db-pass", "\"pg-secret\"");
    set(config, "nosql-pass", "\"doc-secret\"");
    set(config, "root-xml-folder", "\"C:\\xml\\in\"");
    set(config, "target-database", "\"nosql\"");
    write_text(project / "config.txt", config);
    // The session still holds the values read when the base opened the project, so the rewritten
    // file has to be loaded again before a page is built from it.
    EXPECT_FALSE(load_job_config(session));
  }
};

// Finds a field by its config.txt key and casts it to the widget class the test expects.
// qobject_cast gives null both for a missing field and for one of another class, and the key in
// the message tells which lookup failed. ASSERT_NE would not compile here, since it needs a
// function returning void.
template <typename W>
W* widget(SettingsPage& page, const char* key) {
  auto* w = qobject_cast<W*>(page.field(key));
  EXPECT_NE(w, nullptr) << key;
  return w;
}

TEST(SettingsPage, HasBothPagesWithEveryKey) {
  SettingsProject demo;
  SettingsPage page(demo.session);
  ASSERT_EQ(page.tabs()->count(), 2);
  EXPECT_EQ(page.tabs()->tabText(0), "General");
  EXPECT_EQ(page.tabs()->tabText(1), "Database");
  for (const char* key : {"root-xml-folder",
                          "xml-filling-stat",
                          "ignore-namespaces",
                          "ignore-tag-attributes",
                          "use-same-morphology-for-same-file-name-pattern",
                          "skip-schema-version-tag",
                          "use-same-morphology-for-all-files-in-folder",
                          "delete-data-before-insert",
                          "connect-to-db-at-project-opening",
                          "source-database",
                          "target-database",
                          "bot-chatID",
                          "bot-token",
                          "telegram-notifications",
                          "db-driver",
                          "db-server",
                          "db-port",
                          "db-name",
                          "db-user",
                          "db-pass",
                          "sqlite-driver-name",
                          "sqlite-db-path",
                          "nosql-url",
                          "append-subsection-name-to-nosql-url",
                          "nosql-login",
                          "nosql-pass"})
    EXPECT_NE(page.field(key), nullptr) << key;
  EXPECT_EQ(widget<QCheckBox>(page, "delete-data-before-insert")->text(),
            "Generate DELETE query before insert");
  // Later tests index this list with 0 and 1.
  EXPECT_EQ(page.save_buttons().size(), 2u);
}

TEST(SettingsPage, FillsFromTheConfigurationAndSavesItBack) {
  SettingsProject demo;
  SettingsPage page(demo.session);
  EXPECT_TRUE(widget<QCheckBox>(page, "delete-data-before-insert")->isChecked());
  EXPECT_FALSE(widget<QCheckBox>(page, "xml-filling-stat")->isChecked());
  // The configuration holds C:\xml\in, and the field shows it with forward slashes. The save below
  // writes that form to the file.
  EXPECT_EQ(widget<QLineEdit>(page, "root-xml-folder")->text(), "C:/xml/in");
  // The file spells it "nosql"; the list shows its own spelling, which is also what gets saved.
  EXPECT_EQ(widget<QComboBox>(page, "target-database")->currentText(), "NoSQL");
  EXPECT_EQ(widget<QComboBox>(page, "source-database")->currentText(), "SQLite");
  EXPECT_EQ(widget<QLineEdit>(page, "sqlite-driver-name")->text(), "SQLite3");

  // "Select" puts the chosen file's native path into the path field.
  page.set_file_chooser([&](QWidget*) { return QString::fromStdString(demo.db.string()); });
  // The search is recursive and covers the tab not in front, so the button is recognised by its
  // text alone.
  for (QPushButton* button : page.findChildren<QPushButton*>())
    if (button->text() == "Select") QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(widget<QLineEdit>(page, "sqlite-db-path")->text().toStdString(), demo.db.string());

  widget<QLineEdit>(page, "db-name")->setText("orders");
  // The button at index 1 is clicked but the label at index 0 is read, so the outcome must not
  // stay with one page.
  QTest::mouseClick(page.save_buttons()[1], Qt::LeftButton);
  EXPECT_TRUE(page.status_labels()[0]->text().startsWith("Saved to config.txt"))
      << page.status_labels()[0]->text().toStdString();

  const std::string text = read_text(demo.project / "config.txt");
  // The leading line break ties the match to a whole key, so a longer key with the same ending
  // cannot satisfy it.
  EXPECT_NE(text.find("\ndelete-data-before-insert: true\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nroot-xml-folder: \"C:/xml/in\"\n"), std::string::npos);
  // SettingsProject replaced this whole line, trailing remark included, so the "; available" found
  // here was written by the save.
  EXPECT_NE(text.find("\ntarget-database: \"NoSQL\" ; available"), std::string::npos);
  EXPECT_NE(text.find("\ndb-pass: \"pg-secret\"\n"), std::string::npos);
  // A save updates the session's configuration as well as the file. The password, never edited
  // here, must come through its masked field unchanged.
  EXPECT_TRUE(demo.session.config.delete_data_before_insert);
  EXPECT_EQ(demo.session.config.db_name, "orders");
  EXPECT_EQ(demo.session.config.sqlite_db_path, demo.db.string());
  EXPECT_EQ(demo.session.config.nosql_pass, "doc-secret");

  // Another configuration without a SQLite path: the field does not keep the one shown before.
  demo.session.config.sqlite_db_path.reset();
  demo.session.config.telegram_notifications.reset();
  // Only the widget is ticked, not the configuration, so rebuild has to clear the box for the
  // check below to pass.
  widget<QCheckBox>(page, "telegram-notifications")->setChecked(true);
  page.rebuild();
  EXPECT_EQ(widget<QLineEdit>(page, "sqlite-db-path")->text(), "");
  EXPECT_FALSE(widget<QCheckBox>(page, "telegram-notifications")->isChecked());
}

TEST(SettingsPage, NeverShowsASecretReadably) {
  SettingsProject demo;
  std::vector<std::string> printed;
  // Declared outside the block so that the page outlives the capture and its fields can still be
  // examined.
  std::unique_ptr<SettingsPage> page;
  {
    // The capture covers both building the page and one save, the two moments when values could be
    // printed.
    ConsoleLines capture([&](const std::string& line) { printed.push_back(line); });
    page = std::make_unique<SettingsPage>(demo.session);
    QTest::mouseClick(page->save_buttons()[0], Qt::LeftButton);
  }
  for (const char* key : kSecrets) {
    auto* field = qobject_cast<QLineEdit*>(page->field(key));
    ASSERT_NE(field, nullptr) << key;
    EXPECT_EQ(field->echoMode(), QLineEdit::Password) << key;
    // An empty field would prove nothing about masking, as its displayed text would equal its real
    // text.
    EXPECT_FALSE(field->text().isEmpty()) << key;
    EXPECT_NE(field->displayText(), field->text()) << key;
    EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu) << key;
    for (const auto& line : printed)
      EXPECT_EQ(line.find(field->text().toStdString()), std::string::npos) << line;
  }
}

TEST(SettingsPage, AValueMissingFromAListIsNamedAndNotSaved) {
  SettingsProject demo;
  // config.txt itself cannot bring such a value (its loader refuses a database it does not
  // know), but a configuration held in memory can.
  const std::string config = read_text(demo.project / "config.txt");
  // Set before the page is built, because the constructor fills the lists and reports the
  // mismatch.
  demo.session.config.source_database = DatabaseName("MySQL");
  SettingsPage page(demo.session);
  // Qt uses -1 for a combo box with no current item, so no other database is silently selected.
  EXPECT_EQ(widget<QComboBox>(page, "source-database")->currentIndex(), -1);
  EXPECT_EQ(page.status_labels()[0]->text(),
            "[WARNING] source-database \"MySQL\" of config.txt is not one of PostgreSQL/SQLite: "
            "choose one before saving the settings");
  QTest::mouseClick(page.save_buttons()[0], Qt::LeftButton);
  EXPECT_EQ(page.status_labels()[1]->text(),
            "[ERROR] source-database: no value chosen in its list; config.txt was not written");
  // Comparing the full text shows that the refused save changed no other key either.
  EXPECT_EQ(read_text(demo.project / "config.txt"), config);

  // Index 0 is PostgreSQL, the first name in the warning. With a value chosen, the same button now
  // saves.
  widget<QComboBox>(page, "source-database")->setCurrentIndex(0);
  QTest::mouseClick(page.save_buttons()[0], Qt::LeftButton);
  EXPECT_EQ(demo.session.config.source_database.spelling(), "PostgreSQL");
}

TEST(SettingsPage, SavesNothingWithoutAProjectOrDuringARun) {
  SettingsProject demo;
  SettingsPage page(demo.session);
  page.set_busy(true);
  EXPECT_FALSE(page.save_buttons()[0]->isEnabled());
  // The run is ended first, so the disabled button further down can only come from the missing
  // project.
  page.set_busy(false);
  demo.session.project_state.project_name.reset();
  page.rebuild();
  EXPECT_FALSE(page.save_buttons()[0]->isEnabled());
  // Called directly because a disabled button ignores clicks; save must refuse by itself.
  page.save();
  EXPECT_EQ(page.status_labels()[0]->text(), "[ERROR] Project not open");
}

TEST(SettingsPageScreenshot, BothPagesWithSecretsMasked) {
  SettingsProject demo;
  SettingsPage page(demo.session);
  testing::save_screenshot(page, "settings-general");
  // A tab widget shows only its current page, so the Database tab is brought forward before the
  // second picture.
  page.tabs()->setCurrentIndex(1);
  testing::save_screenshot(page, "settings-database");
}

}  // namespace
}  // namespace lorvane
