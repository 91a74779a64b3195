// The settings writer and the filling of the settings pages, without a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/config_loader.h"
#include "project/project_paths.h"
#include "project/settings_writer.h"
#include "store/config_keys.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Checks that settings written as config.txt text load back to the same values, and that a
// configuration fills the settings pages as expected. A Config becomes panel values, then text,
// which is parsed and evaluated into a Config again and compared key by key. The SettingsSave
// tests take the same path through a file on disk, where an open project is needed and keys
// outside the pages have to be kept. The last test goes the other way, from the session's
// configuration to what the fields show.
const std::filesystem::path kFixtures =
    std::filesystem::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "store";

// Every key set away from the defaults of a new project.
Config full_config() {
  Config c;
  c.root_xml_folder = "/data/xml in";
  c.xml_filling_stat = true;
  c.ignore_namespaces = false;
  c.ignore_tag_attributes = false;
  c.use_same_morphology_for_same_file_name_pattern = false;
  c.skip_schema_version_tag = false;
  c.use_same_morphology_for_all_files_in_folder = true;
  c.delete_data_before_insert = true;
  c.connect_to_db_at_project_opening = true;
  c.source_database = DatabaseName("PostgreSQL");
  c.target_database = DatabaseName("NoSQL");
  c.bot_chat_id = "-100200300";
  c.bot_token = "123456:AAbb-cc";
  c.telegram_notifications = true;
  c.db_driver = "PostgreSQL Unicode";
  c.db_server = "10.0.0.5";
  c.db_port = "6432";
  c.db_name = "orders";
  c.db_user = "loader";
  c.db_pass = "p\"a}ss{ ^word";
  c.sqlite_driver_name = "SQLite3";
  c.sqlite_db_path = "/var/lib/queue.db";
  c.nosql_url = "http://127.0.0.1:5984/docs";
  c.append_subsection_name_to_nosql_url = false;
  c.nosql_login = "admin";
  c.nosql_pass = "n0sql";
  return c;
}

// Walks config_fields() and not a fixed list, so a key added there is compared without a change
// here. A mismatch prints the key and both values.
void expect_same_config(const Config& a, const Config& b) {
  for (const auto& field : config_fields())
    EXPECT_TRUE(strict_equal(config_value(a, field), config_value(b, field)))
        << field.key << ": " << write(config_value(a, field)) << " vs "
        << write(config_value(b, field));
}

// If evaluation fails, a default Config is returned after the recorded failure, so the caller's
// comparison still runs instead of reading an empty optional.
Config read_back(const std::string& text) {
  ReadResult read = read_as_block(text);
  EXPECT_TRUE(read.ok()) << read.error->text();
  EvaluatedConfig evaluated = evaluate_config(read.value, "config.txt");
  EXPECT_TRUE(evaluated.config) << evaluated.error;
  return evaluated.config.value_or(Config{});
}

TEST(SettingsText, AFullConfigurationIsWrittenInOrderWithItsCommentsAndReadsBack) {
  CapturedConsole out;
  const Config config = full_config();
  const std::string text = settings_text(out.console, settings_values_from_config(config), 3);
  // The fixture fixes the text to the byte; reading it back below shows in addition that the
  // loader accepts it and gets the same values.
  EXPECT_EQ(text, read_text(kFixtures / "settings-config.txt"));
  EXPECT_EQ(out.text(), "");
  expect_same_config(read_back(text), config);
}

// Empty text fields of keys that hold strings are written as "", so the loader takes the file;
// the keys that may be none are written as none.
TEST(SettingsText, TheDefaultsReadBackToTheDefaults) {
  CapturedConsole out;
  Config defaults;
  defaults.db_server.clear();
  const std::string text = settings_text(out.console, settings_values_from_config(defaults), 1);
  // The line breaks around the key tie the match to a whole line, so neither a longer key ending
  // in db-pass nor a longer value can satisfy it.
  EXPECT_NE(text.find("\ndb-pass: \"\"\n"), std::string::npos);
  EXPECT_NE(text.find("\nsqlite-db-path: none\n"), std::string::npos);
  EXPECT_NE(text.find("\ntelegram-notifications: false\n"), std::string::npos);
  Config expected = defaults;
  expected.telegram_notifications = false;  // a check box is ticked or not
  expect_same_config(read_back(text), expected);
}

TEST(SettingsText, WidgetsWithoutAKeyOrOfAnotherKindAreNamed) {
  CapturedConsole out;
  // Only the third field gives a line of text. The first has no key and the second is of another
  // kind, so each gives a message instead, in field order.
  std::vector<SettingsPanelValues> panels(1);
  panels[0].fields = {{SettingsWidget::CheckBox, "", "", true, true, ""},
                      {SettingsWidget::Other, "db-name", "", false, true, "radio"},
                      {SettingsWidget::TextField, "db-name", "x", false, true, ""}};
  EXPECT_EQ(settings_text(out.console, panels, 1),
            "; allowed combinations: true false \"...\" none\n\ndb-name: \"x\"\n\n");
  EXPECT_EQ(out.text(), "\n[ERROR] extra do not have name setted\nunsupported face type: radio\n");
}

// The folder of project p is made by hand and project_name is not set, so a test can also run
// without an open project.
struct SettingsSave : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  Session session{out.console};
  SettingsSave() {
    session.folders.app_data_folder = home.path();
    session.folders.log_folder = home.path() / "logs";
    std::filesystem::create_directories(file().parent_path());
  }
  std::filesystem::path file() { return project_paths(session.folders, "p").config(); }
};

TEST_F(SettingsSave, WritesTheFileOwnerOnlyReloadsItAndKeepsKeysThePagesDoNotShow) {
  session.project_state.project_name = "p";
  session.project_state.job_content = read_as_block("job-number: 2").value;
  // db-name is on the pages and gets replaced; http-timeout and custom-key are not, and have to
  // follow the written settings in their old order.
  write_text(file(), "db-name: \"old\"\nhttp-timeout: 90\ncustom-key: [a b]\n");
  ::chmod(file().c_str(), 0644);
  const Config config = full_config();
  ASSERT_TRUE(extract_name_from_extra_and_value_from_face_and_save(
      session, settings_values_from_config(config)));
  EXPECT_EQ(out.text(), "");

  const std::string text = read_text(file());
  EXPECT_TRUE(text.starts_with(
      "; allowed combinations: true false \"...\" none\n\njob-number: 2\nroot-xml-folder: "));
  EXPECT_TRUE(text.ends_with("nosql-pass: \"n0sql\"\n\nhttp-timeout: 90\ncustom-key: [a b]\n\n"))
      << text;
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The file existed with 0644, so the save has to narrow the rights of an existing file too; the
  // mask drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Config expected = config;
  expected.http_timeout_seconds = 90;
  expect_same_config(session.config, expected);
}

TEST_F(SettingsSave, IsRefusedWithoutAProjectOrWithoutAChosenDatabase) {
  auto panels = settings_values_from_config(full_config());
  EXPECT_FALSE(extract_name_from_extra_and_value_from_face_and_save(session, panels));
  EXPECT_EQ(out.text(), "[ERROR] Project not open\n");
  EXPECT_FALSE(std::filesystem::exists(file()));

  session.project_state.project_name = "p";
  write_text(file(), "db-name: \"old\"\n");
  // Index 9 follows the page order, counted from root-xml-folder at 0. The message expected below
  // names the key, so a changed order shows up.
  panels[0].fields[9].has_choice = false;  // source-database
  out.clear();
  EXPECT_FALSE(extract_name_from_extra_and_value_from_face_and_save(session, panels));
  EXPECT_EQ(out.text(),
            "[ERROR] source-database: no value chosen in its list; config.txt was not written\n");
  EXPECT_EQ(read_text(file()), "db-name: \"old\"\n");
}

TEST(SettingsFill, ShowsEveryValueWithTheBackslashRuleAndNamesAMissingListEntry) {
  CapturedConsole out;
  Session session{out.console};
  session.config.root_xml_folder = "C:\\xml\\in";
  session.config.delete_data_before_insert = true;
  session.config.source_database = DatabaseName("sqlite");
  session.config.target_database = DatabaseName("MySQL");
  session.config.db_pass = "secret";
  auto shown = set_settings_to_fields(session);
  auto find = [&](std::string_view key) {
    for (const auto& s : shown)
      if (s.key == key) return s;
    ADD_FAILURE() << key;
    return SettingsFieldDisplay{};
  };
  EXPECT_EQ(find("root-xml-folder").text, "C:/xml/in");
  // The slashes are changed in the session's configuration as well, not only in the shown text.
  EXPECT_EQ(session.config.root_xml_folder, "C:/xml/in");
  EXPECT_EQ(find("delete-data-before-insert").checked, true);
  EXPECT_EQ(find("xml-filling-stat").checked, false);
  // The list is PostgreSQL, SQLite, NoSQL, so sqlite is entry 1, counted from 0, whatever its
  // case; MySQL is not in it and gives -1.
  EXPECT_EQ(find("source-database").choice, 1);
  EXPECT_EQ(find("target-database").choice, -1);
  EXPECT_EQ(find("db-pass").text, "secret");
  EXPECT_FALSE(find("sqlite-db-path").text);  // none: no text
  EXPECT_FALSE(find("telegram-notifications").checked);
  EXPECT_EQ(out.text(),
            "Source DB: sqlite\nTarget DB: MySQL\n[WARNING] target-database \"MySQL\" of "
            "config.txt is not one of PostgreSQL/SQLite/NoSQL: choose one before saving the "
            "settings\n");
  EXPECT_EQ(find("target-database").problem,
            "[WARNING] target-database \"MySQL\" of config.txt is not one of "
            "PostgreSQL/SQLite/NoSQL: choose one before saving the settings");
}

}  // namespace
}  // namespace lorvane
