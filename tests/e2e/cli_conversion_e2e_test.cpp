// The one-shot conversion from the command line: warnings, errors, the exit status and which
// files it writes. A failed conversion writes no file and ends with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Each test runs the built program as a child process on a small XML input and judges it by exit
// status, console lines and the files left on disk. The fixture's constructor lays out a project
// named demo under a temporary HOME; a test then passes its arguments to run() and checks the
// result with has() and files_in(). Tests do not share folders, since gtest builds a new fixture
// for each. Runs within one test do share them, so a check for an empty output folder at the end
// covers the earlier runs too.
const fs::path kProgram = fs::path(LORVANE_BINARY_DIR) / "lorvane";

struct Conversion : ::testing::Test {
  testing::TempDir home;
  fs::path in() const { return home.path() / "in"; }
  fs::path out() const { return home.path() / "out"; }

  Conversion() {
    // This path has to agree with run(): the program looks under HOME for Lorvane/projects and
    // then for the name given by -proj=demo.
    const fs::path project = home.path() / "Lorvane" / "projects" / "demo";
    write_text(project / "config.txt", "");
    write_text(project / "job.txt", "job-number: 1 where-condition: [[]]\n");
    // The template's id is filled through the matching rule below: the tag chain "order id" fits
    // <order><id>7</id></order>, so Order.xml yields the single value 7.
    write_text(project / "templates" / "data-templates.lvb",
               "orders: #(\n    order: [id: none tag: \"order\"]\n)\n");
    write_text(project / "rules" / "tags-matching-rules.lvb",
               "orders: #(\n    id: [\"order id\"]\n)\n");
    for (const char* rules : {"tags-casting-rules.lvb", "complex-extract-rules.lvb",
                              "db-constraints-rules.lvb", "grow-rules.lvb", "injection-rules.lvb"})
      write_text(project / "rules" / rules, "");
    fs::create_directories(project / "ignores");
    write_text(in() / "Order.xml", "<order><id>7</id></order>\n");
    fs::create_directories(out());
  }

  testing::ProgramResult run(std::vector<std::string> args) {
    // The project goes in front because the program takes it only from the first argument. The
    // vector is taken by value, so the caller's list is not changed.
    args.insert(args.begin(), "-proj=demo");
    testing::RunOptions options;
    options.env["HOME"] = home.path().string();
    options.working_directory = home.path();
    return testing::run_program(kProgram, args, options);
  }
  // Compares whole lines, so leading spaces count and a line with extra text after the expected
  // words does not match.
  static bool has(const testing::ProgramResult& r, const std::string& line) {
    auto lines = r.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> files_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // A directory iterator gives names in no fixed order; sorting makes the comparison with a
    // literal list stable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Conversion, FailuresWriteNothingAndEndWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"-noui", "-file=order.xml", "-format=sql"},
       "[ERROR] Can't extract base name from input XML file"},
      {{"-noui", "-file=" + (in() / "Order.xml").string(), "-format=csv",
        "-outfolder=" + out().string()},
       "[ERROR] Unknow output format: csv"},
      {{"-noui", "-file=" + (in() / "missing.xml").string(), "-format=json",
        "-outfolder=" + out().string()},
       "[ERROR] File do not exists: " + (in() / "missing.xml").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = run(c.args);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    EXPECT_TRUE(has(r, c.line)) << r.output;
    EXPECT_TRUE(files_in(out()).empty());
    // The input folder is checked as well, so an output written beside its source would show up as
    // a second name.
    EXPECT_EQ(files_in(in()), std::vector<std::string>{"Order.xml"});
  }
}

// Accepts success or failure, but status, file and last line must agree: status 0 needs the file
// and a closing "Generated:" line, status 1 needs no file and a closing error.
TEST_F(Conversion, OutputFileExistsExactlyWhenTheRunSucceeds) {
  for (const char* format : {"json", "SQL"}) {
    SCOPED_TRACE(format);
    auto r = run({"-noui", "-file=" + (in() / "Order.xml").string(),
                  std::string("-format=") + format, "-outfolder=" + out().string()});
    EXPECT_TRUE(has(r, "Output folder: " + out().string())) << r.output;
    // The extension is chosen from the first letter and is lower case either way: "json" gives
    // Order.json, "SQL" gives Order.sql.
    const fs::path expected =
        out() / (std::string("Order") + (format[0] == 'j' ? ".json" : ".sql"));
    if (r.exit_status == 0) {
      EXPECT_TRUE(fs::exists(expected));
      EXPECT_EQ(r.lines().back(), "Generated: " + expected.string());
    } else {
      EXPECT_EQ(r.exit_status, 1) << r.output;
      EXPECT_FALSE(fs::exists(expected)) << r.output;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // "begins with".
      EXPECT_EQ(r.lines().back().rfind("[ERROR] ", 0), 0u) << r.output;
    }
  }
}

// An incomplete one-shot request is only warned about and ends with status 0, whereas -folder=
// without a format ends with 1.
TEST_F(Conversion, WarningsForAnIncompleteRequestConvertNothing) {
  const std::string file = "-file=" + (in() / "Order.xml").string();
  auto only_file = run({"-noui", file});
  EXPECT_EQ(only_file.exit_status, 0);
  EXPECT_TRUE(has(only_file, "[WARNING] You specify only input XML"));
  EXPECT_TRUE(has(only_file, "          and format"));

  auto no_format = run({"-noui", file, "-outfolder=" + out().string()});
  EXPECT_EQ(no_format.exit_status, 0);
  EXPECT_TRUE(has(no_format, "[WARNING] You should specify output format"));

  // order.txt was never created. The run must still end with 0, and without either of the "You
  // ..." warnings checked above.
  auto txt = run({"-noui", "-file=" + (in() / "order.txt").string(), "-format=json"});
  EXPECT_EQ(txt.exit_status, 0);
  for (const auto& line : txt.lines()) EXPECT_EQ(line.find("WARNING] You"), std::string::npos);
  EXPECT_TRUE(files_in(out()).empty());
}

TEST_F(Conversion, AnOutputThatCannotBePutInPlaceFailsLastAndTheLogKeepsTheText) {
  const std::string file = "-file=" + (in() / "Order.xml").string();
  auto good = run({"-noui", file, "-format=sql", "-outfolder=" + out().string()});
  ASSERT_EQ(good.exit_status, 0) << good.output;
  const std::string text = testing::read_text(out() / "Order.sql");
  const fs::path log = home.path() / "Lorvane" / "logs" / "queries" / "last-insert-query.txt";
  // Two links mean that the log and out()/Order.sql are two names of one file after a successful
  // run.
  EXPECT_EQ(fs::hard_link_count(log), 2U);

  // A folder where the output goes: the rename is refused once the text is written.
  const fs::path blocked = home.path() / "blocked";
  fs::create_directories(blocked / "Order.sql" / "inside");
  auto r = run({"-noui", file, "-format=sql", "-outfolder=" + blocked.string()});
  EXPECT_EQ(r.exit_status, 1) << r.output;
  const std::string last = r.lines().back();
  // Only the start is compared, because what follows "(rename): " is the reason for the failure
  // and is left open here.
  EXPECT_EQ(last.rfind(
                "[ERROR] Cannot write file " + (blocked / "Order.sql").string() + " (rename): ", 0),
            0u)
      << r.output;
  EXPECT_TRUE(has(r, "---")) << "the conversion itself ran: " << r.output;
  // The blocked folder holds nothing but the obstacle, so no temporary file stayed behind after
  // the failed rename.
  EXPECT_EQ(files_in(blocked), std::vector<std::string>{"Order.sql"});
  EXPECT_EQ(files_in(blocked / "Order.sql"), std::vector<std::string>{"inside"});
  EXPECT_EQ(testing::read_text(log), text);
  // Equal text alone would not show that the second run wrote the log, as both runs convert the
  // same input. The count does: a log left from the first run would still share its file with
  // out()/Order.sql and give 2.
  EXPECT_EQ(fs::hard_link_count(log), 1U);
}

// The output folder has to exist beforehand; the program reports a missing one and does not create
// it.
TEST_F(Conversion, MissingOutputFolderIsReportedAndTheRunFails) {
  const fs::path nowhere = home.path() / "nowhere";
  auto r = run({"-noui", "-file=" + (in() / "Order.xml").string(), "-format=json",
                "-outfolder=" + nowhere.string()});
  EXPECT_TRUE(has(r, "[ERROR] Output folder DO NOT exists: " + nowhere.string())) << r.output;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace lorvane
