// The command line applied to an opened project: which options apply, what they print and set,
// and the checks before a one-shot conversion.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/single_file_conversion.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::lines_of;
using testing::TempDir;

// The value of an option ends at a second "=", so "-proj=a=b" gives "a". An option with "=" and
// nothing after it gives an empty text, while one without "=" gives nullopt, so callers can tell
// the two apart.
TEST(CommandLinePieces, SplitsArgumentsAsTheOptionsTakeThem) {
  EXPECT_EQ(second_piece("-proj=a=b"), "a");
  EXPECT_EQ(second_piece("-proj=demo"), "demo");
  EXPECT_EQ(second_piece("-proj="), "");
  EXPECT_EQ(second_piece("-proj"), std::nullopt);
  EXPECT_TRUE(first_argument_names_project({"-PROJ=demo", "-NOUI"}));
  // Only the first argument counts: a project named in second place gives false, and so does an
  // empty list.
  EXPECT_FALSE(first_argument_names_project({"-lu", "-proj=demo"}));
  EXPECT_FALSE(first_argument_names_project({}));
  // The match is a search anywhere in the argument, not a comparison of its start, so a project
  // name that contains an option's text also triggers that option.
  EXPECT_TRUE(argument_contains("-proj=my-START", "-start"));
}

TEST(CommandLinePieces, InputFileSplitsIntoBaseNameAndSourceFolder) {
  struct Case {
    std::string input;
    std::optional<std::string> base, folder;
  };
  // The split is at the last separator of either kind, and the folder keeps that separator. Only
  // the final ".xml" is cut off, in any case, so "a.b.xml" gives "a.b". A name without a folder,
  // or with nothing before ".xml", gives no parts at all.
  const Case cases[] = {
      {"C:\\in\\Order.XML", "Order", "C:\\in\\"},
      {"/data/in/order.xml", "order", "/data/in/"},
      {"/data/in\\mixed/a.b.xml", "a.b", "/data/in\\mixed/"},
      {"order.xml", std::nullopt, std::nullopt},
      {"/in/.xml", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto parts = split_input_file(c.input);
    // In each row base and folder are both set or both absent, so this one check makes the
    // dereferences below valid.
    ASSERT_EQ(parts.has_value(), c.base.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->base_name, *c.base);
    EXPECT_EQ(parts->source_folder, *c.folder);
  }
  EXPECT_EQ(output_format("JSON"), OutputFormat::Json);
  EXPECT_EQ(output_format("Sql"), OutputFormat::Sql);
  EXPECT_EQ(output_format("csv"), OutputFormat::Unknown);
}

// The session is constructed from out.console, so `out` has to be declared before it. `home` comes
// first and is therefore destroyed last.
struct CommandLine : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  Session session{out.console};
  CommandLine() {
    session.folders.app_data_folder = home.path() / "Lorvane";
    std::filesystem::create_directories(session.folders.app_data_folder);
    session.project_state.project_name = "demo";
    // The where-condition block has two entries, which is why job number 9 further down counts as
    // outside it.
    session.project_state.job_content =
        read_as_block("job-number: 1 limit: 1000 where-condition: [[] []]").value;
  }
  // Clears the captured text first, so the returned lines come from this call alone. It resets
  // nothing else in the session: a test that calls it in a loop carries the parser and project
  // state from row to row. `last` is overwritten by each call.
  std::vector<std::string> run(std::vector<std::string> args) {
    session.args = std::move(args);
    out.clear();
    last = redefine_config_by_cmd_args(session);
    return lines_of(out.text());
  }
  CommandLineOutcome last;
};

TEST_F(CommandLine, OptionsApplyWhereverTheirTextAppearsInAnyCase) {
  // The first argument switches on the autostart through the "-start" inside its project name, and
  // "x-lu" works although the option is not at its beginning.
  EXPECT_EQ(run({"-PROJ=my-start", "-NoUI", "x-lu", "-SU"}),
            (std::vector<std::string>{"Starting processing at application startup...",
                                      "[WARNING] UI disabled by command line options",
                                      "[WARNING] Log unknown tags. See logs folder.",
                                      "[WARNING] Skip unknown tags"}));
  const auto& state = session.parser_state;
  EXPECT_TRUE(state.start_immediately);
  EXPECT_FALSE(state.show_ui);
  EXPECT_TRUE(state.log_unknown_tags);
  EXPECT_TRUE(state.skip_unknown_tags);
  EXPECT_FALSE(last.conversion_ran);
}

TEST_F(CommandLine, NoArgumentsPrintsTheHint) {
  EXPECT_EQ(run({}), (std::vector<std::string>{
                         "No args passed. Use \"-proj=name -job=1\" for project name and config "
                         "section numbers. \"-start\" for autostart parsing"}));
}

TEST_F(CommandLine, JobNumberIsSetInTheLoadedJobOnly) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
    int job_number;
  };
  // With several -job options the last one wins (2, then 7, sets 7). The whole value must be a
  // number: "3x" is refused rather than read as 3, and the number stays at 1.
  const Case cases[] = {
      {{"-proj=demo", "-job=3"}, "[WARNING] Job number from config was changes to: 3", 3},
      {{"-job=2", "-job=7"}, "[WARNING] Job number from config was changes to: 7", 7},
      {{"-job=abc"},
       "[WARNING] Job number is not a number, the job number is unchanged: -job=abc",
       1},
      {{"-job"}, "[WARNING] Job number is not a number, the job number is unchanged: -job", 1},
      {{"-job=3x"},
       "[WARNING] Job number is not a number, the job number is unchanged: -job=3x",
       1},
      // Outside where-condition: set as asked; the job run reports it.
      {{"-job=9"}, "[WARNING] Job number from config was changes to: 9", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Puts the number back to 1, because the rows share one session. Without this the "abc" row
    // would find the 7 of the row before it instead of 1.
    assign(session.project_state.job_content, Value::word("job-number"), Value::integer(1));
    auto lines = run(c.args);
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, so lines printed for other options in the row do not matter.
    EXPECT_EQ(lines.back(), c.line);
    // Strict equality also compares the kind, so the number must be stored as an integer; a string
    // "3" would fail.
    EXPECT_TRUE(strict_equal(lookup(session.project_state.job_content, "job-number"),
                             Value::integer(c.job_number)));
  }
}

TEST_F(CommandLine, JobNumberWithoutALoadedJobIsReported) {
  // A none value, not an empty block, stands for "no job loaded".
  session.project_state.job_content = Value();
  EXPECT_EQ(run({"-job=3"}),
            (std::vector<std::string>{
                "[WARNING] No job is loaded, the job number is unchanged: -job=3"}));
}

TEST_F(CommandLine, ConversionWarningsNameWhatIsMissing) {
  // This file is never created: the rows that use it end with a warning before any conversion
  // starts.
  const std::string in = (home.path() / "in" / "order.xml").string();
  const std::string folder = home.path().string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-file=" + in},
       {"[WARNING] You specify only input XML",
        "          If you want to batch process this file you should specify also:",
        "          like: -outfolder=D:\\processed\\data or -outfolder=/home/user/data",
        "          and format", "          like: -format=json or -format=sql"}},
      {{"-file=" + in, "-outfolder=" + folder},
       {"Output folder: " + folder, "[WARNING] You should specify output format",
        "          like: -format=json or -format=sql"}},
      {{"-outfolder=/no/such/folder"}, {"[ERROR] Output folder DO NOT exists: /no/such/folder"}},
      // No ".xml": no input file, so no warning and no conversion.
      {{"-file=C:\\in\\order.txt", "-format=json"}, {}},
      {{"-format=sql"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Compares the complete output, so an additional line fails the row as well. The last two rows
    // expect silence, even though earlier rows in the same session named an input file.
    EXPECT_EQ(run(c.args), c.lines);
    EXPECT_FALSE(last.conversion_ran);
  }
}

TEST_F(CommandLine, FileValueRunsUpToTheFirstXmlInAnyCase) {
  run({"-file=/in/Order.XML.bak", "-format"});
  // The value is cut right after the first ".xml" found in any case, which drops ".bak", and the
  // letter case of the path is kept.
  EXPECT_EQ(session.parser_state.file_full_path, "/in/Order.XML");
}

TEST_F(CommandLine, FailedConversionsWriteNothingAndSaySo) {
  const auto in_folder = home.path() / "in";
  std::filesystem::create_directories(in_folder);
  // The input exists and is well formed, so in the csv row the format is the only thing that can
  // be refused.
  testing::write_text(in_folder / "order.xml", "<order><id>1</id></order>");
  const std::string in = (in_folder / "order.xml").string();
  struct Case {
    std::vector<std::string> args;
    std::string first_error;
  };
  const Case cases[] = {
      {{"-noui", "-file=order.xml", "-format=sql"},
       "[ERROR] Can't extract base name from input XML file"},
      {{"-noui", "-file=" + in, "-format=csv"}, "[ERROR] Unknow output format: csv"},
      {{"-noui", "-file=" + (in_folder / "missing.xml").string(), "-format=json"},
       "[ERROR] File do not exists: " + (in_folder / "missing.xml").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_error);
    auto lines = run(c.args);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.first_error), lines.end()) << out.text();
    // conversion_ran means that a conversion was attempted; it is true here although each one
    // fails. With -noui a failure still ends the program.
    EXPECT_TRUE(last.conversion_ran);
    EXPECT_FALSE(last.conversion_succeeded);
    EXPECT_TRUE(last.end_program);
  }
  // No row names an output folder, so a stray result would land beside the input. The check runs
  // once, after all rows.
  for (const auto& entry : std::filesystem::directory_iterator(in_folder))
    EXPECT_EQ(entry.path().filename(), "order.xml") << "no output file";
}

TEST_F(CommandLine, ConversionWithoutOutputFolderWarnsAndUsesTheSourceFolder) {
  const auto in_folder = home.path() / "in";
  testing::write_text(in_folder / "Order.XML", "<order><id>1</id></order>");
  auto lines = run({"-file=" + (in_folder / "Order.XML").string(), "-format=json"});
  // Must stop the test on failure, since the next checks index the first two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "[WARNING] You could specify output folder. Otherwise the folder with the original "
            "XML is used");
  EXPECT_EQ(lines[1],
            "          like: -outfolder=D:\\processed\\data or -outfolder=/home/user/data");
  EXPECT_TRUE(last.conversion_ran);
  EXPECT_FALSE(last.end_program) << "the window mode goes on";
  // Whether parsing is available or not, success and the written file go together.
  const auto output = in_folder / "Order.json";
  // Compares the reported result with the disk, so both a claimed success without a file and a
  // file left by a failure are caught.
  EXPECT_EQ(last.conversion_succeeded, std::filesystem::exists(output)) << out.text();
  if (last.conversion_succeeded) {
    EXPECT_EQ(lines.back(), "Generated: " + output.string());
  }
}

TEST_F(CommandLine, RelativeInputIsTakenInsideTheDataFolder) {
  testing::write_text(session.folders.app_data_folder / "in" / "a.xml", "<a/>");
  auto lines = run({"-file=in/a.xml", "-format=sql", "-noui"});
  // A relative path is resolved against the data folder, not the working directory of the process.
  EXPECT_EQ(session.parser_state.file_full_path,
            (session.folders.app_data_folder / "in" / "a.xml").string());
  // The result of the conversion is left open; only the message about a missing input file must
  // not appear. The search is case-sensitive.
  for (const auto& line : lines) EXPECT_EQ(line.find("do not exists"), std::string::npos) << line;
}

}  // namespace
}  // namespace lorvane
