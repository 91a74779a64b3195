// A new project, the configuration and the loaders, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <tuple>

#include "project/config_loader.h"
#include "project/project_creation.h"
#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::lines_of;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Runs project creation, the configuration evaluator and the loaders, mostly on real files below a
// temporary folder. Creation lays out the files, the loaders read them into the session, and the
// tests compare the text on disk as well as the values in memory. The loaders find their files
// through the project name in the session, so open() has to come before them. Input that is
// missing or refused must leave the earlier values in place. This helper ties the fields by
// reference so that two records compare at once; a field new to Config is compared only after it
// is listed here.
auto all_fields(const Config& c) {
  return std::tie(c.root_xml_folder, c.xml_filling_stat, c.ignore_namespaces,
                  c.ignore_tag_attributes, c.use_same_morphology_for_same_file_name_pattern,
                  c.skip_schema_version_tag, c.use_same_morphology_for_all_files_in_folder,
                  c.delete_data_before_insert, c.connect_to_db_at_project_opening,
                  c.source_database, c.target_database, c.bot_chat_id, c.bot_token,
                  c.telegram_notifications, c.db_driver, c.db_server, c.db_port, c.db_name,
                  c.db_user, c.db_pass, c.sqlite_driver_name, c.sqlite_db_path, c.nosql_url,
                  c.append_subsection_name_to_nosql_url, c.nosql_login, c.nosql_pass,
                  c.http_timeout_seconds, c.telegram_api_url);
}

// As session is given out.console, out has to be declared before it. The constructor sets paths
// only: no folder is made and no project is named.
struct ProjectFolder : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  Session session{out.console};
  ProjectFolder() {
    // This folder does not exist yet, so creating a project has to make the parent folders as
    // well.
    session.folders.app_data_folder = home.path() / "Lorvane";
    session.folders.log_folder = session.folders.app_data_folder / "logs";
  }
  ProjectPaths paths(const std::string& name = "demo") {
    return project_paths(session.folders, name);
  }
  // Only sets the name that the loaders look up; nothing is read until a loader is called.
  void open(const std::string& name = "demo") { session.project_state.project_name = name; }
};

TEST_F(ProjectFolder, NewProjectHoldsExactlyTheLaidOutFilesAndFolders) {
  EXPECT_EQ(create_new_project(session, "demo"), CreateOutcome::Created);
  EXPECT_EQ(out.text(), "Empty Project Created: demo\n");
  std::set<std::string> found;
  // The order of a directory walk is unspecified, so the paths go into a set. Folders get a
  // trailing slash to tell them from files, and comparing whole sets makes a surplus entry fail
  // just like a missing one.
  for (const auto& e : std::filesystem::recursive_directory_iterator(paths().folder))
    found.insert(std::filesystem::relative(e.path(), paths().folder).string() +
                 (e.is_directory() ? "/" : ""));
  EXPECT_EQ(found,
            (std::set<std::string>{
                "config.txt", "job.txt", "ignores/", "templates/", "templates/data-templates.lvb",
                "rules/", "rules/tags-matching-rules.lvb", "rules/complex-extract-rules.lvb",
                "rules/db-constraints-rules.lvb", "rules/grow-rules.lvb",
                "rules/injection-rules.lvb", "rules/tags-casting-rules.lvb"}));
  // The templates file starts with no text at all, and the loader must accept that as an empty
  // map, as a later test checks.
  EXPECT_EQ(read_text(paths().data_templates()), "");
}

TEST_F(ProjectFolder, NewProjectTemplatesAreLaidOutLineByLine) {
  create_new_project(session, "demo");
  // The comments and blank lines are part of what is compared, so any change to the template's
  // text has to be made here too.
  EXPECT_EQ(lines_of(read_text(paths().config())),
            (std::vector<std::string>{
                "",
                "; allowed combinations: true false \"...\" none",
                "",
                "root-xml-folder: \"\"",
                "xml-filling-stat: false ; table: filling_percent_stat should exists",
                "ignore-namespaces: true",
                "ignore-tag-attributes: true",
                "use-same-morphology-for-same-file-name-pattern: true",
                "skip-schema-version-tag: true",
                "use-same-morphology-for-all-files-in-folder: false",
                "delete-data-before-insert: false",
                "connect-to-db-at-project-opening: false",
                "source-database: \"SQLite\" ; available values: PostgreSQL/SQLite",
                "target-database: \"SQLite\" ; available values: PostgreSQL/SQLite/NoSQL",
                "",
                "bot-chatID: \"\"",
                "bot-token: \"\"",
                "telegram-notifications: none",
                "",
                "db-driver: \"\"",
                "db-server: \"127.0.0.1\"",
                "db-port: \"5432\"",
                "db-name: \"\"",
                "db-user: \"postgres\"",
                "db-pass: \"\"",
                "",
                "sqlite-driver-name: none",
                "sqlite-db-path: none",
                "",
                "nosql-url: \"\"",
                "append-subsection-name-to-nosql-url: true",
                "nosql-login: \"root\"",
                "nosql-pass: \"\"",
                "",
            }));
  // Compared as one string, so spaces on otherwise blank lines count. The inner brackets under
  // where-condition are an empty first sub-configuration, which gives job-number 1 something to
  // point at.
  EXPECT_EQ(read_text(paths().job()),
            "\njob-number: 1 ; default job number\nxml-table-name: \"xml_files\"\nlimit: 1000\n"
            "order_by: {id ASC}\n\n; without quotation marks any case\n"
            "; id and xml_path required! Other columns are optional\n"
            "select-fields: [\n id xml_path\n]\n\nwhere-condition: [\n[\n \n]\n\n]\n \n");
}

TEST_F(ProjectFolder, ConfigurationHoldingSecretsIsReadableByItsOwnerOnly) {
  create_new_project(session, "demo");
  // The word struct is required, because stat is also the name of the function called next.
  struct stat st {};
  ASSERT_EQ(stat(paths().config().c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions. 0600 lets the owner read and
  // write and gives the group and others nothing; a common umask of 022 would leave 0644, so the
  // mode has to be set on purpose.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProjectFolder, NewProjectReadsBackToTheDefaults) {
  create_new_project(session, "demo");
  open();
  // Both values differ from the defaults. The new file has a db-name key but no http-timeout, so
  // the load must also reset fields the file does not mention, or settings would leak from one
  // project into the next.
  session.config.db_name = "left over from another project";
  session.config.http_timeout_seconds = 5;
  ASSERT_FALSE(load_job_config(session)) << out.text();
  // The tuples only hold references. The temporary Config{} lives to the end of the comparison,
  // but a tuple kept in a variable would be left dangling.
  EXPECT_EQ(all_fields(session.config), all_fields(Config{}));

  ASSERT_FALSE(load_project_job(session));
  const Value& job = session.project_state.job_content;
  EXPECT_TRUE(strict_equal(lookup(job, "job-number"), Value::integer(1)));
  EXPECT_TRUE(strict_equal(lookup(job, "xml-table-name"), Value::string("xml_files")));
  EXPECT_TRUE(strict_equal(lookup(job, "limit"), Value::integer(1000)));
  // The file writes this value in braces, {id ASC}, which reads as one string and not as two
  // words.
  EXPECT_TRUE(strict_equal(lookup(job, "order_by"), Value::string("id ASC")));
  EXPECT_TRUE(strict_equal(lookup(job, "select-fields"),
                           Value::block({Value::word("id"), Value::word("xml_path")})));
  Value where = lookup(job, "where-condition");
  ASSERT_TRUE(where.is_block());
  // One item that is itself an empty block: the job has a sub-configuration from the start, though
  // without any condition.
  ASSERT_EQ(where.as_block().size(), 1u);
  EXPECT_TRUE(where.as_block().values()[0].is_block());
  EXPECT_TRUE(where.as_block().values()[0].as_block().empty());

  // Cleared beforehand, so the map found below must have been put there by the load.
  session.project_state.grow_rules = Value::none();
  ASSERT_FALSE(load_data_templates(session));
  for (RuleFile f : {RuleFile::TagsMatching, RuleFile::TagCasting, RuleFile::ComplexExtract,
                     RuleFile::DbConstraints, RuleFile::Grow, RuleFile::Injection}) {
    ASSERT_FALSE(load_rule_file(session, f)) << rule_file_name(f);
    const Value& rules = rule_map(session.project_state, f);
    ASSERT_TRUE(rules.is_map()) << rule_file_name(f);
    // A rule file without any rules has to give an empty map, not none.
    EXPECT_TRUE(rules.as_map().empty());
  }
  EXPECT_TRUE(session.project_state.data_templates.as_map().empty());
  EXPECT_EQ(session.project_state.data_templates_path, paths().data_templates());
}

TEST_F(ProjectFolder, ExistingProjectIsLeftAlone) {
  create_new_project(session, "demo");
  // This text serves as a marker: if the second creation wrote the template again, the line would
  // be gone.
  write_text(paths().config(), "db-name: \"mine\"\n");
  out.clear();
  EXPECT_EQ(create_new_project(session, "demo"), CreateOutcome::AlreadyExists);
  EXPECT_EQ(out.text(), "Project already exists: demo\n");
  EXPECT_EQ(read_text(paths().config()), "db-name: \"mine\"\n");
}

TEST_F(ProjectFolder, NamesThatWouldReachOutsideTheProjectsFolderAreRefused) {
  // Covers the empty name, steps to the parent, both kinds of slash, the two dot names and an
  // absolute path. "a\\b" holds a single backslash, which is refused even though POSIX file
  // systems allow it in a name.
  for (std::string name : {"", "../evil", "a/b", "a\\b", "..", ".", "/tmp/x"}) {
    out.clear();
    EXPECT_EQ(create_new_project(session, name), CreateOutcome::Refused) << name;
    EXPECT_NE(out.text().find("[ERROR] Project name refused"), std::string::npos) << out.text();
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Lorvane" / "evil"));
  // Not even the common parent folder may appear, so a name has to be refused before anything is
  // created.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Lorvane" / "projects"));
  EXPECT_FALSE(project_name_problem("my-start"));
  // Letters outside ASCII are allowed in a project name.
  EXPECT_FALSE(project_name_problem("Заказы"));
}

// A case carries its own check, so it looks only at the fields its text is about.
struct ConfigCase {
  const char* name;
  const char* text;
  // Checks the record read from the text.
  std::function<void(const Config&)> check;
};

TEST(EvaluateConfig, TakesTheFileKeysOverTheDefaults) {
  const ConfigCase cases[] = {
      {"absent keys keep the defaults", "db-name: \"orders\"",
       [](const Config& c) {
         EXPECT_EQ(c.db_name, "orders");
         // This key is not in the text, so the value has to come from the defaults.
         EXPECT_EQ(c.db_user, "postgres");
         EXPECT_TRUE(c.ignore_namespaces);
       }},
      {"a later key wins", "db-port: \"1\" db-port: \"2\"",
       [](const Config& c) { EXPECT_EQ(c.db_port, "2"); }},
      {"keys in any letter case", "DB-Name: \"x\" BOT-CHATID: \"42\"",
       [](const Config& c) {
         EXPECT_EQ(c.db_name, "x");
         EXPECT_EQ(c.bot_chat_id, "42");
       }},
      {"true, false and none are values",
       "ignore-namespaces: false telegram-notifications: true "
       "sqlite-db-path: none xml-filling-stat: true",
       [](const Config& c) {
         EXPECT_FALSE(c.ignore_namespaces);
         EXPECT_EQ(c.telegram_notifications, true);
         // The bare word none means no value here, which differs from an empty string.
         EXPECT_EQ(c.sqlite_db_path, std::nullopt);
         EXPECT_TRUE(c.xml_filling_stat);
       }},
      {"strings where none is allowed", "sqlite-driver-name: \"SQLite3\" sqlite-db-path: {/d/x.db}",
       [](const Config& c) {
         EXPECT_EQ(c.sqlite_driver_name, "SQLite3");
         // Braces are a second way to write a string, so the path arrives without them.
         EXPECT_EQ(c.sqlite_db_path, "/d/x.db");
       }},
      {"optional keys of this program", "http-timeout: 7 telegram-api-url: \"http://127.0.0.1:9\"",
       [](const Config& c) {
         EXPECT_EQ(c.http_timeout_seconds, 7);
         EXPECT_EQ(c.telegram_api_url, "http://127.0.0.1:9");
       }},
      {"database names in any letter case, their spelling kept",
       "source-database: \"postgresql\" target-database: \"nosql\"",
       [](const Config& c) {
         EXPECT_TRUE(c.source_database.is(DatabaseKind::PostgreSQL));
         // The kind is recognised in any letter case, while the text stays as the user typed it
         // and is not replaced by the usual spelling.
         EXPECT_EQ(c.source_database.spelling(), "postgresql");
         EXPECT_TRUE(c.target_database.is(DatabaseKind::NoSQL));
         EXPECT_EQ(c.target_database.spelling(), "nosql");
       }},
      {"unknown keys are ignored", "colour: 1.2.3 db-name: \"y\"",
       [](const Config& c) { EXPECT_EQ(c.db_name, "y"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult read = read_as_block(c.text);
    // Reading the notation and judging the values are separate steps. A text that fails here would
    // never reach evaluate_config.
    ASSERT_TRUE(read.ok());
    // The text has already been read, so the path only has to name the file in an error message.
    EvaluatedConfig evaluated = evaluate_config(read.value, "/p/config.txt");
    ASSERT_TRUE(evaluated.config) << evaluated.error;
    c.check(*evaluated.config);
  }
}

TEST(EvaluateConfig, RefusesValuesOfTheWrongKindNamingFileAndKey) {
  // All of these are well-formed notation and fail only on their meaning. "http-timeout: 0" has
  // the right type but not an allowed value, and yes is a bare word where true or false is needed.
  const std::pair<const char*, const char*> cases[] = {
      {"db-port: 5432", "db-port"},
      {"ignore-namespaces: \"yes\"", "ignore-namespaces"},
      {"telegram-notifications: \"on\"", "telegram-notifications"},
      {"sqlite-db-path: 3", "sqlite-db-path"},
      {"http-timeout: \"30\"", "http-timeout"},
      {"http-timeout: 0", "http-timeout"},
      {"db-name: \"a\" connect-to-db-at-project-opening: yes", "connect-to-db-at-project-opening"},
      {"db-name \"a\"", "db-name"},  // a word where a key belongs
      {"db-name:", "db-name"},       // a key without a value
  };
  for (const auto& [text, key] : cases) {
    SCOPED_TRACE(text);
    ReadResult read = read_as_block(text);
    ASSERT_TRUE(read.ok());
    EvaluatedConfig evaluated = evaluate_config(read.value, "/p/config.txt");
    EXPECT_FALSE(evaluated.config);
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(evaluated.error.rfind("[ERROR] project config file /p/config.txt: ", 0), 0u)
        << evaluated.error;
    EXPECT_NE(evaluated.error.find(key), std::string::npos) << evaluated.error;
    // The message carries no line end; the loader adds one when printing.
    EXPECT_EQ(evaluated.error.find('\n'), std::string::npos);
  }
}

TEST_F(ProjectFolder, ConfigurationThatCannotBeTakenLeavesTheRecordWhole) {
  create_new_project(session, "demo");
  open();
  session.config.db_name = "previous";
  // The first text fails on its second key, after a valid db-name, so "new" would show up if
  // fields were taken one at a time. The second has an unclosed block and fails while the notation
  // is read.
  const std::pair<const char*, const char*> cases[] = {
      {"db-name: \"new\" db-port: 5432\n", "db-port must be a string"},
      {"db-name: \"new\"\ndb-user: [\"x\"\n", "line"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    write_text(paths().config(), text);
    out.clear();
    const MaybeError refused = load_job_config(session);
    ASSERT_TRUE(refused);
    EXPECT_EQ(session.config.db_name, "previous");
    const std::string printed = out.text();
    EXPECT_EQ(refused->message() + "\n", printed) << "the result is the printed line";
    EXPECT_EQ(printed.rfind("[ERROR] ", 0), 0u) << printed;
    EXPECT_NE(printed.find("config.txt"), std::string::npos) << printed;
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    // The first line end is also the last character, so exactly one line was printed.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line";
  }
  // The refused file is not rewritten.
  EXPECT_EQ(read_text(paths().config()), "db-name: \"new\"\ndb-user: [\"x\"\n");
}

TEST_F(ProjectFolder, MissingFilesPrintTheLoadersMessagesAndKeepTheFields) {
  // The project folder is made by hand, so it exists but holds none of the files.
  std::filesystem::create_directories(paths().folder);
  open();
  session.config.db_name = "previous";
  Value job = Value::block({Value::set_word("limit"), Value::integer(5)});
  // job and the session now share one block, which lets the pointer check at the end tell an
  // untouched value from an equal copy.
  session.project_state.job_content = job;
  Value grow = Value::empty_map();
  session.project_state.grow_rules = grow;

  EXPECT_TRUE(load_job_config(session));
  EXPECT_TRUE(load_project_job(session));
  EXPECT_TRUE(load_data_templates(session));
  EXPECT_TRUE(load_grow_rules(session));
  // The lines follow the order of the four calls above. The configuration loader words its message
  // differently from the other three.
  EXPECT_EQ(lines_of(out.text()),
            (std::vector<std::string>{
                "[ERROR] project config file do not exists: " + paths().config().string(),
                "[ERROR] File do not exists: " + paths().job().string(),
                "[ERROR] File do not exists: " + paths().data_templates().string(),
                "[ERROR] File do not exists: " + paths().rule_file(RuleFile::Grow).string(),
            }));
  EXPECT_EQ(session.config.db_name, "previous");
  EXPECT_EQ(session.project_state.job_content.block_ptr(), job.block_ptr());
  EXPECT_EQ(session.project_state.grow_rules.map_ptr(), grow.map_ptr());
}

TEST_F(ProjectFolder, BrokenRuleFilesAreReportedWithFileLineAndColumn) {
  create_new_project(session, "demo");
  open();
  // The first text breaks off inside a block and fails as notation. The second is a valid single
  // word but has no key and value to build a map from.
  const std::pair<const char*, const char*> cases[] = {
      {"A: [\n  x: 1\n", "line"},  // unclosed block
      {"just-a-word", "expected key/value pairs"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    write_text(paths().rule_file(RuleFile::Grow), text);
    // Shares the current map rather than copying it, so equal pointers afterwards mean the failed
    // load did not replace it.
    Value before = session.project_state.grow_rules;
    out.clear();
    EXPECT_TRUE(load_grow_rules(session));
    EXPECT_EQ(session.project_state.grow_rules.map_ptr(), before.map_ptr());
    const std::string printed = out.text();
    EXPECT_EQ(printed.rfind("[ERROR] ", 0), 0u) << printed;
    EXPECT_NE(printed.find("grow-rules.lvb"), std::string::npos) << printed;
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  }
}

TEST_F(ProjectFolder, TemplatesAndTheirDetectionCopyAreIndependentMaps) {
  create_new_project(session, "demo");
  open();
  write_text(paths().data_templates(), "orders: #( order: [id: none] )\n");
  ASSERT_FALSE(load_data_templates(session)) << out.text();
  Value& templates = session.project_state.data_templates;
  Value& morphology = session.project_state.data_templates_morphology;
  ASSERT_TRUE(templates.as_map().get("orders").is_map());
  // The Value from get() shares the stored map, so this removal changes the loaded templates
  // themselves. If the detection copy shared the nested maps, "order" would vanish from it as
  // well.
  templates.as_map().get("orders").as_map().remove("order");
  EXPECT_TRUE(morphology.as_map().get("orders").as_map().contains("order"));

  // A templates file written as one map reads as that map.
  write_text(paths().data_templates(), "#(\n    orders: #(\n    )\n)\n");
  ASSERT_FALSE(load_data_templates(session)) << out.text();
  // The outer map must be taken as the templates themselves, otherwise "orders" would not be found
  // at the top level.
  EXPECT_TRUE(session.project_state.data_templates.as_map().get("orders").is_map());
}

}  // namespace
}  // namespace lorvane
