// The one-shot conversion of files that give nothing to convert, and the messages of a project
// with a missing, empty or broken file or an unknown database: one line each, naming what is
// wrong; a failed conversion writes no file and ends with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::write_text;

// The bytes of a literal that holds NUL characters.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the NUL that the compiler appends, so N - 1 drops that one and keeps a \0 written at
  // the end of the literal. Passing the length matters: building the string from the pointer alone
  // would stop at the first NUL.
  return std::string(text, N - 1);
}

// Holds a temporary HOME with a complete project, so that a test has to spoil or replace only the
// one file it is about. Such a change must come before convert(), which starts a new process that
// reads the project from disk.
struct OneShot : ::testing::Test {
  testing::TempDir home;
  fs::path project() const { return home.path() / "Lorvane" / "projects" / "demo"; }
  fs::path in() const { return home.path() / "in"; }
  fs::path out() const { return home.path() / "out"; }

  OneShot() {
    write_text(project() / "config.txt", "");
    write_text(project() / "job.txt", "job-number: 1 where-condition: [[]]\n");
    // There are two fields so that a document filling only id shows what happens to the other one.
    write_text(project() / "templates" / "data-templates.lvb",
               "orders: #(\n    order: [id: none note: none tag: \"order\"]\n)\n");
    write_text(project() / "rules" / "tags-matching-rules.lvb",
               "orders: #(\n    id: [\"order id\"]\n    note: [\"order note\"]\n)\n");
    // The section is already present in these files, so opening the project has nothing to add to
    // them.
    for (const char* rules : {"tags-casting-rules.lvb", "complex-extract-rules.lvb",
                              "db-constraints-rules.lvb", "grow-rules.lvb", "injection-rules.lvb"})
      write_text(project() / "rules" / rules, "orders: []\n");
    // An empty ignore file is enough to keep the "Path do not exits" message away; the test about
    // that message removes it.
    write_text(project() / "ignores" / "orders.txt", "");
    fs::create_directories(in());
    fs::create_directories(out());
  }

  ProgramResult convert(const std::string& file, const std::string& format,
                        std::vector<std::string> more = {}) {
    std::vector<std::string> args{"-proj=demo", "-noui", "-file=" + (in() / file).string(),
                                  "-format=" + format, "-outfolder=" + out().string()};
    // Extra options go to the end, which keeps -proj in the first place where the program expects
    // it.
    args.insert(args.end(), more.begin(), more.end());
    testing::RunOptions options;
    options.env["HOME"] = home.path().string();
    options.working_directory = home.path();
    return testing::run_program(fs::path(LORVANE_BINARY_DIR) / "lorvane", args, options);
  }
  // Returns a number rather than a yes or no, so that a test can tell a message printed once from
  // one that is repeated.
  static int count(const ProgramResult& r, const std::string& line) {
    const auto lines = r.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  static int count_starting(const ProgramResult& r, const std::string& prefix) {
    const auto lines = r.lines();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  bool out_is_empty() const { return fs::is_empty(out()); }
};

TEST_F(OneShot, AFileThatGivesNoValueIsRefusedInBothFormats) {
  // Contents with NUL characters go through bytes(), which keeps them. The UTF-16 literal is split
  // before the 7 because \07 in one piece would be read as a single octal escape and lose a byte.
  const std::pair<const char*, std::string> files[] = {
      {"empty.xml", ""},
      {"blank.xml", "  \n\t\r\n  "},
      {"binary.xml", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x00<\x01")},
      // UTF-16 without a byte order mark, of a document no rule matches in any encoding.
      {"utf16.xml", bytes("<\0o\0t\0h\0e\0r\0>\0"
                          "7\0<\0/\0o\0t\0h\0e\0r\0>\0")},
      {"lone.xml", "<"},
      {"unmatched.xml", "<other><x>1</x><y>2</y></other>\n"},
  };
  // Inside this loop the name bytes means the file's content and hides the function above.
  for (const auto& [name, bytes] : files) {
    write_text(in() / name, bytes);
    for (const char* format : {"sql", "json"}) {
      SCOPED_TRACE(std::string(name) + " " + format);
      const ProgramResult r = convert(name, format);
      EXPECT_EQ(r.exit_status, 1) << r.output;
      EXPECT_EQ(count(r, "[ERROR] data is empty or document not parsed"), 1) << r.output;
      EXPECT_EQ(count_starting(r, "Generated:"), 0);
      EXPECT_TRUE(out_is_empty());
    }
  }
}

// The counterpart of the refusals: one filled field out of two is enough. The unfilled note is
// written as null, and the JSON ends without a line break.
TEST_F(OneShot, ADocumentWithOneValueIsConverted) {
  write_text(in() / "one.xml", "<order><id>7</id></order>\n");
  const ProgramResult r = convert("one.xml", "json");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(testing::read_text(out() / "one.json"), "{\n   \"id\": \"7\",\n   \"note\": null\n}");
}

// The message must be the last line and also the only one starting with "[ERROR]", so the missing
// file may not lead to a second complaint about empty data.
TEST_F(OneShot, AMissingInputFileGivesTheParseMessageOnce) {
  const ProgramResult r = convert("missing.xml", "sql");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.lines().back(), "[ERROR] File do not exists: " + (in() / "missing.xml").string());
  EXPECT_EQ(count_starting(r, "[ERROR]"), 1) << r.output;
  EXPECT_TRUE(out_is_empty());
}

TEST_F(OneShot, AnEmptyTemplatesFileIsNamedAndNothingIsScanned) {
  write_text(project() / "templates" / "data-templates.lvb", "");
  // The document does hold values, so the failure expected below comes from the templates file and
  // not from an empty input.
  write_text(in() / "many.xml", "<r><a>1</a><a>2</a><a>3</a><b>4</b></r>\n");
  const ProgramResult r = convert("many.xml", "json");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.lines().back(), "[ERROR] The data templates file holds no template: " +
                                  (project() / "templates" / "data-templates.lvb").string());
  EXPECT_EQ(count_starting(r, "[ERROR] Path do not exits:"), 0) << r.output;
  EXPECT_TRUE(out_is_empty());
}

TEST_F(OneShot, AMissingIgnoreFileIsReportedOncePerFile) {
  fs::remove(project() / "ignores" / "orders.txt");
  std::string xml = "<order><id>7</id>";
  // None of these 200 values has a matching rule. A report for each lookup would repeat the
  // message many times, while the test allows exactly one.
  for (int i = 0; i < 200; ++i) xml += "<extra><v>" + std::to_string(i) + "</v></extra>";
  write_text(in() / "noisy.xml", xml + "</order>\n");
  const ProgramResult r = convert("noisy.xml", "sql");
  // A missing ignore file is reported as an error but does not stop the conversion.
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(
      count(r, "[ERROR] Path do not exits: " + (project() / "ignores" / "orders.txt").string()), 1)
      << r.output;
}

TEST_F(OneShot, ABrokenRuleFileIsReportedOnceAtOpening) {
  const fs::path rules = project() / "rules" / "tags-casting-rules.lvb";
  write_text(rules, "orders: [\n");
  write_text(in() / "one.xml", "<order><id>7</id></order>\n");
  const ProgramResult r = convert("one.xml", "sql");
  const auto lines = r.lines();
  // This warning marks the end of opening the project; the broken file has to be named before it.
  const auto opening_end =
      std::find(lines.begin(), lines.end(), "[WARNING] UI disabled by command line options");
  // Without the marker the range below would run over the whole output, and a report made later
  // would be counted as one made at opening.
  ASSERT_NE(opening_end, lines.end()) << r.output;
  // Matches the file's path at the start of the message and leaves the wording after it open.
  const auto naming = [&](const std::string& l) {
    return l.rfind("[ERROR] " + rules.string(), 0) == 0;
  };
  EXPECT_EQ(std::count_if(lines.begin(), opening_end, naming), 1) << r.output;
  // Opening adds the template's section to an empty rule file, so this checks that a file it
  // cannot read is not rewritten in the same way.
  EXPECT_EQ(testing::read_text(rules), "orders: [\n");  // left as it was
}

TEST_F(OneShot, TheUnknownTagsLogHoldsOneLinePerChain) {
  // One tag is followed by a line break before its bracket and one contains a caret. In the log
  // the break becomes ^/ and the caret ^^, so "lot" with its break is written lot^/ and a^b is
  // written a^^b, and each chain stays on one line. The id has a matching rule and is not listed.
  write_text(in() / "names.xml", "<order><id>7</id><r><lot\n>5</lot\n><a^b>6</a^b></r></order>\n");
  const ProgramResult r = convert("names.xml", "json", {"-lu"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(testing::read_text(home.path() / "Lorvane" / "logs" / "demo_unknown_tags.txt"),
            "\"order r lot^/\"\n\"order r a^^b\"\n");
}

TEST_F(OneShot, ADatabaseTheConnectionCannotReachIsRefusedAtLoad) {
  const fs::path queue = home.path() / "queue.db";
  write_text(queue, "");
  // An empty file opens as an empty SQLite database, so the connection itself is no obstacle. What
  // is refused is a database name that does not fit it.
  const std::string reach =
      "connect-to-db-at-project-opening: true\nsqlite-driver-name: "
      "\"SQLite3\"\nsqlite-db-path: \"" +
      queue.string() + "\"\n";
  const std::pair<std::string, std::string> refused[] = {
      {"target-database: \"Oracle\"\n", "Unkonow DB: Oracle"},
      {"source-database: \"MySQL\"\n", "Unkonow DB: MySQL"},
      {"source-database: \"NoSQL\"\n", "Unkonow DB: NoSQL"},  // a queue is never a document store
  };
  testing::RunOptions options;
  options.env["HOME"] = home.path().string();
  options.working_directory = home.path();
  const fs::path program = fs::path(LORVANE_BINARY_DIR) / "lorvane";
  for (const auto& [line, message] : refused) {
    SCOPED_TRACE(message);
    // Each round writes the whole configuration anew, so only one refused name is in force at a
    // time.
    write_text(project() / "config.txt", reach + line);
    const ProgramResult r =
        testing::run_program(program, {"-proj=demo", "-noui", "-start"}, options);
    const auto lines = r.lines();
    // Guards the indexing below: three start-up lines, then the opening line at 3 and the refusal
    // directly after it at 4.
    ASSERT_GE(lines.size(), 5u) << r.output;
    EXPECT_EQ(lines[3], "Opening project: demo");
    EXPECT_EQ(lines[4], message) << r.output;
    EXPECT_EQ(count_starting(r, "[SUCCESS]"), 0) << r.output;
    EXPECT_EQ(r.exit_status, 1);
  }
  // Without the connection settings the same kind of names, here in lower case, are accepted and
  // the project opens.
  for (const std::string line :
       {"target-database: \"nosql\"\n", "source-database: \"postgresql\"\n"}) {
    write_text(project() / "config.txt", line);
    const ProgramResult r = testing::run_program(program, {"-proj=demo", "-noui"}, options);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_EQ(count_starting(r, "Unkonow DB:"), 0) << r.output;
  }
}

}  // namespace
}  // namespace lorvane
