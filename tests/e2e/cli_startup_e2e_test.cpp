// The built program's start-up and command line, run with a temporary HOME: the lines it prints,
// the folders and files it leaves, and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// These tests follow the start-up path: the first lines about write permission and the data
// folder, then opening a project, going on without a window, or stopping early. write_project()
// puts a small project on disk, Cli::run() starts the program with HOME set to the fixture's
// folder, and after_startup() leaves just the lines that the arguments caused. Tests that need
// another environment or working folder call run_program() directly. The expected statuses differ
// by outcome: 0 for going on, 1 for a missing project, 2 for a refused project name or no HOME.
const fs::path kProgram = fs::path(LORVANE_BINARY_DIR) / "lorvane";

// A project written by hand, as a user would: the configuration keeps its defaults.
void write_project(const fs::path& folder) {
  write_text(folder / "config.txt", "db-name: \"orders\"\n");
  write_text(folder / "job.txt",
             "job-number: 1\nxml-table-name: \"xml_files\"\nlimit: 10\norder_by: {id ASC}\n"
             "select-fields: [id xml_path]\nwhere-condition: [[] []]\n");
  write_text(folder / "templates" / "data-templates.lvb",
             "orders: #(\n    order: [id: none tag: \"order\"]\n)\n");
  // All six files are empty on purpose: opening the project then has to add the template's
  // section, which lets a test see whether a project was opened at all.
  for (const char* rules :
       {"tags-matching-rules.lvb", "tags-casting-rules.lvb", "complex-extract-rules.lvb",
        "db-constraints-rules.lvb", "grow-rules.lvb", "injection-rules.lvb"})
    write_text(folder / "rules" / rules, "");
  fs::create_directories(folder / "ignores");
}

struct Cli : ::testing::Test {
  testing::TempDir home;
  fs::path data() const { return home.path() / "Lorvane"; }
  fs::path project(const std::string& name) const { return data() / "projects" / name; }

  testing::ProgramResult run(const std::vector<std::string>& args) {
    testing::RunOptions options;
    options.env["HOME"] = home.path().string();
    options.working_directory = home.path();
    return testing::run_program(kProgram, args, options);
  }
  static bool has(const testing::ProgramResult& r, const std::string& line) {
    auto lines = r.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The lines after the start-up sequence's three.
  static std::vector<std::string> after_startup(const testing::ProgramResult& r) {
    auto lines = r.lines();
    // The smaller of 3 and the line count keeps the start within the vector. With two lines of
    // output it is 2 and the result is empty, where a fixed 3 would step past the end.
    return {lines.begin() + std::min<std::size_t>(3, lines.size()), lines.end()};
  }
};

TEST_F(Cli, WithoutArgumentsStartsWithoutAProject) {
  auto r = run({});
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  // Compares the complete list, so an extra, missing or reordered line fails the test.
  EXPECT_EQ(r.lines(),
            (std::vector<std::string>{
                "Lorvane has permission to write to its own folder",
                "This is not a portable version. Project files are stored in the user home folder",
                "Lorvane use next folder " + data().string(),
                "You should specify the name of the project to open it. Example: -proj=<foo>",
                "Create a new or open an existing project",
                "[WARNING] No display for the main window (DISPLAY, WAYLAND_DISPLAY and "
                "QT_QPA_PLATFORM are unset); going on without it",
            }));
  // First start: the data folder and its log folders, but no projects folder yet.
  EXPECT_TRUE(fs::is_directory(data() / "logs" / "queries"));
  EXPECT_FALSE(fs::exists(data() / "projects"));
  // The working folder is home here, so this shows that start-up leaves no .portable file in it.
  EXPECT_FALSE(fs::exists(home.path() / ".portable"));
}

// A display named but not usable (no server answers, a platform that does not exist) gives one
// line and the program goes on without a window, as without any display; the toolkit would
// otherwise end the process.
TEST_F(Cli, AnUnusableDisplayGoesOnWithoutAWindow) {
  // Each case sets just one of the variables, so each unusable display is met on its own.
  const std::pair<const char*, const char*> cases[] = {{"DISPLAY", ":99"},
                                                       {"QT_QPA_PLATFORM", "no-such-platform"}};
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    testing::RunOptions options;
    options.env["HOME"] = home.path().string();
    options.env[name] = value;
    options.working_directory = home.path();
    auto r = testing::run_program(kProgram, {}, options);
    EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
    EXPECT_EQ(r.lines().back(),
              "[WARNING] The main window cannot be shown on this display (the window toolkit could "
              "not start); going on without it");
  }
}

TEST_F(Cli, AProjectNotInTheFirstPlaceIsNoProjectAndNoOptionApplies) {
  write_project(project("demo"));
  // With -lu in front, the project argument is second and is not taken, although the project
  // exists. The lines are the same as for a start without arguments.
  auto r = run({"-lu", "-proj=demo"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(after_startup(r),
            (std::vector<std::string>{
                "You should specify the name of the project to open it. Example: -proj=<foo>",
                "Create a new or open an existing project",
                "[WARNING] No display for the main window (DISPLAY, WAYLAND_DISPLAY and "
                "QT_QPA_PLATFORM are unset); going on without it"}));
}

TEST_F(Cli, HandWrittenProjectOpensWithoutWindow) {
  write_project(project("demo"));
  // Read before the run, to show later that -job=3 changes the number for this run without writing
  // it to the file.
  const std::string job_before = read_text(project("demo") / "job.txt");
  // Upper-case option names are used here, so the test also requires that their case does not
  // matter.
  auto r = run({"-PROJ=demo", "-NOUI", "-job=3"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  auto lines = after_startup(r);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Opening project: demo");
  EXPECT_TRUE(has(r, "[WARNING] UI disabled by command line options")) << r.output;
  EXPECT_TRUE(has(r, "[WARNING] Job number from config was changes to: 3")) << r.output;
  EXPECT_FALSE(has(r,
                   "[WARNING] No display for the main window (DISPLAY, WAYLAND_DISPLAY and "
                   "QT_QPA_PLATFORM are unset); going on without it"));
  for (const auto& line : r.lines()) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
  // The template's section was added to each rule file; the job file is unchanged.
  EXPECT_NE(read_text(project("demo") / "rules" / "grow-rules.lvb").find("orders: []"),
            std::string::npos);
  EXPECT_EQ(read_text(project("demo") / "job.txt"), job_before);
}

TEST_F(Cli, ProjectNameIsTheSecondPieceOfTheArgument) {
  write_project(project("a"));
  // The argument is split at the equals signs: "-proj=a=b" gives "-proj", "a" and "b", the second
  // piece is the name and the rest is dropped.
  auto r = run({"-proj=a=b", "-noui"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(has(r, "Opening project: a")) << r.output;
}

// Options are looked for anywhere inside an argument. The project name "my-start" contains
// "-start", so processing begins although that option was not given by itself.
TEST_F(Cli, OptionTextInsideALongerArgumentApplies) {
  write_project(project("my-start"));
  auto r = run({"-proj=my-start"});
  EXPECT_TRUE(has(r, "Opening project: my-start")) << r.output;
  EXPECT_TRUE(has(r, "Starting processing at application startup...")) << r.output;
}

TEST_F(Cli, MissingProjectEndsWithFailure) {
  auto r = run({"-proj=ghost", "-noui"});
  EXPECT_EQ(r.exit_status, 1);
  // The full comparison also requires that nothing is printed after the error.
  EXPECT_EQ(after_startup(r), (std::vector<std::string>{"Opening project: ghost",
                                                        "[ERROR] project folder do not exists: " +
                                                            project("ghost").string()}));
}

TEST_F(Cli, ProjectNamesThatLeaveTheProjectsFolderAreRefused) {
  // The projects folder must exist, or the system could not resolve projects/../outside and the
  // name would fail for that reason instead.
  fs::create_directories(data() / "projects");
  // A complete project stands outside, so the refusal cannot come from missing files there.
  write_project(data() / "outside");
  for (std::string arg : {"-proj=../outside", "-proj=", "-proj", "-proj=a/b"}) {
    SCOPED_TRACE(arg);
    auto r = run({arg, "-noui"});
    EXPECT_EQ(r.exit_status, 2);
    auto lines = after_startup(r);
    // A single line means that the name was refused before "Opening project:" was printed.
    ASSERT_EQ(lines.size(), 1u) << r.output;
    EXPECT_EQ(lines[0].rfind("[ERROR] Project name refused", 0), 0u) << lines[0];
  }
  // Opening would have added "orders: []" to this file; that it is still empty shows the outside
  // project was not touched.
  EXPECT_EQ(read_text(data() / "outside" / "rules" / "grow-rules.lvb"), "");
}

TEST_F(Cli, NoUserFolderEndsAtOnce) {
  testing::RunOptions options;
  // An empty optional stands for a variable that is not set, as the expected message says.
  // USERPROFILE is cleared too, so that it cannot name a user folder either.
  options.env["HOME"] = std::nullopt;
  options.env["USERPROFILE"] = std::nullopt;
  options.working_directory = home.path();
  auto r = testing::run_program(kProgram, {"-proj=demo", "-noui"}, options);
  EXPECT_EQ(r.exit_status, 2);
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // printed.
  ASSERT_FALSE(r.lines().empty());
  EXPECT_EQ(r.lines().back().rfind("[FATALITY ERROR] The environment variable HOME is not set", 0),
            0u)
      << r.output;
}

TEST_F(Cli, UnwritableWorkingFolderIsReportedAndTheProgramGoesOn) {
  // Nobody, root included, may create a file in /proc.
  testing::RunOptions options;
  options.env["HOME"] = home.path().string();
  // Only the working folder is unwritable. HOME still points to the temporary folder, so the data
  // folder can be made and the run ends with 0.
  options.working_directory = "/proc";
  auto r = testing::run_program(kProgram, {}, options);
  EXPECT_EQ(r.exit_status, 0);
  ASSERT_FALSE(r.lines().empty());
  EXPECT_EQ(r.lines().front(), "App DOES NOT have permission to write to its own folder");
}

}  // namespace
}  // namespace lorvane
