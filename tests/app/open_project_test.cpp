// Opening a project in its order, the project list and the per-user folders.
#include <gtest/gtest.h>

#include "app/open_project.h"
#include "app/system_env.h"
#include "project/project_creation.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::lines_of;
using testing::TempDir;

// The members are built in declaration order, so out must stand before session, which is
// constructed with out.console.
struct Opening : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  Session session{out.console};
  Opening() {
    // Only paths are set here; a test that needs the data folder on disk creates it, directly or
    // through create_new_project.
    session.folders.app_data_folder = home.path() / "Lorvane";
    session.folders.log_folder = session.folders.app_data_folder / "logs";
  }
  std::filesystem::path project(const std::string& name) {
    return session.folders.projects_folder() / name;
  }
};

TEST_F(Opening, LoadsTheProjectThenAppliesTheCommandLine) {
  create_new_project(session, "demo");
  // Section A is written to the templates alone, and opening the project has to carry it into the
  // rule maps: the "Rule added" line and the two contains checks below depend on it.
  testing::write_text(project("demo") / "templates" / "data-templates.lvb", "A: #()\n");
  testing::write_text(project("demo") / "config.txt", "db-name: \"orders\"\n");
  session.args = {"-proj=demo", "-noui", "-job=2"};
  // Whatever creating the project printed goes to the same console, so it is cleared to make
  // lines.front() the first line of the opening.
  out.clear();

  EXPECT_EQ(open_project(session, std::string("demo")), OpenStatus::Done);
  auto lines = lines_of(out.text());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "Opening project: demo");
  EXPECT_EQ(lines[1], "Rule added: complex-extract-rules.lvb section-name: A");
  // The option warnings end the output because the command line is applied after the project files
  // are loaded. In the other order, loading job.txt, which still holds 1, could undo the 2 from
  // -job.
  EXPECT_EQ(lines[lines.size() - 2], "[WARNING] UI disabled by command line options");
  EXPECT_EQ(lines.back(), "[WARNING] Job number from config was changes to: 2");
  EXPECT_EQ(session.config.db_name, "orders");
  EXPECT_TRUE(session.project_state.grow_rules.as_map().contains("A"));
  EXPECT_TRUE(session.project_state.tags_matching_rules.as_map().contains("A"));
  // The job number given on the command line is not saved.
  EXPECT_NE(testing::read_text(project("demo") / "job.txt").find("job-number: 1 "),
            std::string::npos);
}

TEST_F(Opening, AMissingProjectFolderLoadsNothing) {
  // The -noui option serves as a probe: show_ui turns false once options are applied, so finding
  // it still true shows that opening stopped before that step.
  session.args = {"-proj=ghost", "-noui"};
  EXPECT_EQ(open_project(session, std::string("ghost")), OpenStatus::ProjectFolderMissing);
  EXPECT_EQ(
      lines_of(out.text()),
      (std::vector<std::string>{"Opening project: ghost", "[ERROR] project folder do not exists: " +
                                                              project("ghost").string()}));
  EXPECT_TRUE(session.parser_state.show_ui) << "the options were not applied";
  EXPECT_EQ(exit_status(OpenStatus::ProjectFolderMissing), 1);
}

TEST_F(Opening, MissingFilesAreReportedAndTheOtherLoadersStillRun) {
  create_new_project(session, "demo");
  std::filesystem::remove(project("demo") / "job.txt");
  std::filesystem::remove(project("demo") / "rules" / "grow-rules.lvb");
  // This rule makes the injection loader's work visible: S can be in the map only if loading went
  // on past the missing files.
  testing::write_text(project("demo") / "rules" / "injection-rules.lvb", "S: [a: []]\n");
  session.args = {"-proj=demo", "-noui"};
  out.clear();
  // A missing file inside an existing project is reported but does not change the status, unlike a
  // missing project folder.
  EXPECT_EQ(open_project(session, std::string("demo")), OpenStatus::Done);
  const std::string text = out.text();
  EXPECT_NE(text.find("[ERROR] File do not exists: " + (project("demo") / "job.txt").string()),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[ERROR] File do not exists: " +
                      (project("demo") / "rules" / "grow-rules.lvb").string()),
            std::string::npos)
      << text;
  EXPECT_TRUE(session.project_state.injection_rules.as_map().contains("S"));
}

TEST_F(Opening, RefusesNamesThatAreNotAFolderName) {
  // The three cases are an empty name, one that climbs out of the projects folder and one that
  // reaches into a nested folder.
  for (std::string name : {"", "../x", "a/b"}) {
    out.clear();
    EXPECT_EQ(open_project(session, name), OpenStatus::ProjectNameRefused) << name;
    // A search with rfind from position 0 matches only at the start, so the refusal comes before
    // any "Opening project" line.
    EXPECT_EQ(out.text().rfind("[ERROR] Project name refused", 0), 0u) << out.text();
    EXPECT_FALSE(session.project_state.project_name);
  }
  EXPECT_EQ(exit_status(OpenStatus::ProjectNameRefused), 2);
}

TEST_F(Opening, WithoutAProjectOnlyTheAfterStartupActionsRun) {
  // No name at all is a valid start and gives Done, whereas an empty string counts as a name and
  // is refused.
  EXPECT_EQ(open_project(session, std::nullopt), OpenStatus::Done);
  EXPECT_EQ(
      lines_of(out.text()),
      (std::vector<std::string>{"Create a new or open an existing project",
                                "[WARNING] This build has no main window; going on without it"}));
  EXPECT_FALSE(session.is_ui_loaded());
}

TEST_F(Opening, ProjectListNamesEveryEntryOrReportsAMissingFolder) {
  // The data folder exists but its projects folder does not, which is the case reported here.
  std::filesystem::create_directories(session.folders.app_data_folder);
  EXPECT_FALSE(read_names_of_all_projects_in_folder(session));
  EXPECT_EQ(lines_of(out.text()),
            (std::vector<std::string>{"[ERROR] The projects folder was not found",
                                      "Current dir: " + session.folders.app_data_folder.string()}));
  create_new_project(session, "b");
  create_new_project(session, "a");
  // A plain file shows that the list is not filtered: entries are named whether or not they are
  // project folders.
  testing::write_text(session.folders.projects_folder() / "notes.txt", "");
  auto names = read_names_of_all_projects_in_folder(session);
  ASSERT_TRUE(names);
  // The order of directory entries is unspecified, so the names are sorted before comparing.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "b", "notes.txt"}));
}

TEST(SystemEnv, CreatesTheDataFolderAndItsLogFolders) {
  TempDir home;
  CapturedConsole out;
  auto folders = get_system_env(out.console, home.path().string());
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders->app_data_folder, home.path() / "Lorvane");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Lorvane" / "logs" / "queries"));
  // The projects folder is not made at startup; here it stays absent after the data and log
  // folders are created.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Lorvane" / "projects"));
  EXPECT_EQ(lines_of(out.text()),
            (std::vector<std::string>{
                "This is not a portable version. Project files are stored in the user home folder",
                "Lorvane use next folder " + (home.path() / "Lorvane").string()}));
}

TEST(SystemEnv, NoUserFolderOrAnUnwritableOneIsReported) {
  CapturedConsole out;
  // An empty optional stands for an unset HOME, so the test need not touch the real environment.
  EXPECT_FALSE(get_system_env(out.console, std::nullopt));
  EXPECT_NE(out.text().find("[FATALITY ERROR] The environment variable HOME is not set"),
            std::string::npos)
      << out.text();

  TempDir home;
  // A file holding the folder's name makes creation fail whatever the user's permissions are, even
  // when the tests run as root.
  testing::write_text(home.path() / "Lorvane", "a file where the folder belongs");
  out.clear();
  EXPECT_FALSE(get_system_env(out.console, home.path().string()));
  EXPECT_NE(out.text().find("[FATALITY ERROR] Can't create folder"), std::string::npos)
      << out.text();
}

}  // namespace
}  // namespace lorvane
