// The folder conversion (-folder=): which files it takes, that each output equals the one-shot
// conversion's for the same file, one line per file in order, the summary and the exit status;
// and --help / --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

const fs::path kProgram = fs::path(LORVANE_BINARY_DIR) / "lorvane";
const fs::path kSamples = fs::path(LORVANE_SOURCE_DIR) / "samples";

// Every file gets a fresh GUID (8-4-4-4-12 upper-case hexadecimal digits); the rest of the text
// must be the same.
std::string without_guids(const std::string& text) {
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  auto guid_at = [&](std::size_t at) {
    static const int groups[] = {8, 4, 4, 4, 12};
    for (int g : groups) {
      for (int i = 0; i < g; ++i, ++at)
        if (at >= text.size() || !is_hex(text[at])) return std::size_t{0};
      if (g != 12 && (at >= text.size() || text[at++] != '-')) return std::size_t{0};
    }
    return at;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t end = guid_at(i)) {
      out += "GUID";
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// name -> content (GUIDs masked) of every file in a folder.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files[e.path().lexically_relative(folder).string()] = without_guids(read_text(e.path()));
  return files;
}

struct FolderConversion : ::testing::Test {
  testing::TempDir home;
  fs::path in() const { return home.path() / "in"; }
  fs::path out() const { return home.path() / "out"; }

  FolderConversion() {
    fs::create_directories(home.path() / "Lorvane" / "projects");
    fs::copy(kSamples / "demo", home.path() / "Lorvane" / "projects" / "demo",
             fs::copy_options::recursive);
    fs::create_directories(in());
    fs::create_directories(out());
  }

  testing::ProgramResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "-proj=demo");
    testing::RunOptions options;
    options.env["HOME"] = home.path().string();
    options.working_directory = home.path();
    return testing::run_program(kProgram, args, options);
  }
  std::string sample(int n) const {
    return read_text(kSamples / "xml" / ("notice_037310000012400000" + std::to_string(n) + ".xml"));
  }
  static std::vector<std::string> per_file_lines(const testing::ProgramResult& r) {
    std::vector<std::string> lines;
    for (const auto& line : r.lines())
      if (line.starts_with("Generated:") || line.starts_with("[ERROR]")) lines.push_back(line);
    return lines;
  }
  static std::string summary(const testing::ProgramResult& r) {
    for (const auto& line : r.lines())
      if (line.starts_with("Folder conversion:")) return line;
    return "";
  }
};

// A good file, a malformed one (cut off in the middle) and one that is not XML at all; a text
// file beside them is not taken. Each output, line and the exit status are what one one-shot
// conversion per file gives.
TEST_F(FolderConversion, EqualsTheOneShotFileForFile) {
  write_text(in() / "good.xml", sample(1));
  write_text(in() / "malformed.xml", sample(2).substr(0, 600));
  static const char kBinary[] =
      "\x7f"
      "ELF\x02\x01\x01\0\0\0 binary bytes";
  write_text(in() / "notes.xml", std::string(kBinary, sizeof kBinary - 1));
  write_text(in() / "readme.txt", "not converted\n");
  const std::vector<std::string> names = {"good", "malformed", "notes"};

  for (const char* format : {"sql", "json"}) {
    SCOPED_TRACE(format);
    const fs::path one_shot = home.path() / (std::string("one-") + format);
    const fs::path folder = home.path() / (std::string("folder-") + format);
    fs::create_directories(one_shot);
    fs::create_directories(folder);
    std::vector<std::string> expected_lines;
    bool any_failed = false;
    for (const auto& name : names) {
      const fs::path file = in() / (name + ".xml");
      auto r = run({"-noui", "-file=" + file.string(), std::string("-format=") + format,
                    "-outfolder=" + one_shot.string()});
      if (r.exit_status == 0) {
        expected_lines.push_back("Generated: " + (folder / (name + "." + format)).string());
      } else {
        any_failed = true;
        expected_lines.push_back("[ERROR] " + file.string() + ": ");
      }
    }

    auto r = run({"-noui", "-folder=" + in().string(), std::string("-format=") + format,
                  "-outfolder=" + folder.string()});
    EXPECT_EQ(r.exit_status, any_failed ? 1 : 0) << r.output;
    EXPECT_EQ(contents_of(folder), contents_of(one_shot));
    EXPECT_TRUE(contents_of(folder).count(std::string("good.") + format));
    const auto lines = per_file_lines(r);
    ASSERT_EQ(lines.size(), expected_lines.size()) << r.output;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].starts_with(expected_lines[i])) << lines[i];
    EXPECT_TRUE(summary(r).starts_with("Folder conversion: 3 files, " +
                                       std::to_string(any_failed ? 1 : 0) + " failed, "))
        << r.output;
  }
}

// The query log after a run is the SQL text of the last file in path order that was converted,
// whichever worker finished last; no temporary file is left beside the outputs or the log.
TEST_F(FolderConversion, QueryLogIsTheLastConvertedFile) {
  for (int i = 0; i < 12; ++i)
    write_text(in() / ("n" + std::to_string(10 + i) + ".xml"), sample(1 + i % 2));
  write_text(in() / "z-broken.xml",
             "\x7f"
             "ELF binary bytes");
  const fs::path queries = home.path() / "Lorvane" / "logs" / "queries";
  fs::create_directories(queries);
  write_text(queries / "error-query.txt", "left from an earlier run\n");

  auto r =
      run({"-noui", "-folder=" + in().string(), "-format=sql", "-outfolder=" + out().string()});
  EXPECT_EQ(r.exit_status, 1) << r.output;
  ASSERT_TRUE(fs::exists(queries / "last-insert-query.txt")) << r.output;
  EXPECT_EQ(read_text(queries / "last-insert-query.txt"), read_text(out() / "n21.sql"));
  EXPECT_FALSE(fs::exists(queries / "error-query.txt"));
  for (const fs::path& folder : {out(), queries})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// What a large document leaves in its worker is let go before the worker's next file: on one
// core, large and small files in turn give the one-shot's outputs and the last file's query log.
TEST_F(FolderConversion, LargeDocumentsAreLetGoAndEqualTheOneShot) {
  std::string large = sample(1);
  const auto lots = large.find("<lots>") + 6;
  const std::string lot = large.substr(lots, large.find("</lots>") - lots);
  const auto numbered = lot.find("number=\"1\"") + 8;
  std::string many;
  for (int n = 2; many.size() < 300 * 1024; ++n)
    many += lot.substr(0, numbered) + std::to_string(n) + lot.substr(numbered + 1);
  large.insert(lots, many);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a", large}, {"b", sample(2)}, {"c", large}, {"d", large}, {"e", sample(1)}};
  const fs::path one_shot = home.path() / "one";
  fs::create_directories(one_shot);
  for (const auto& [name, text] : files) {
    write_text(in() / (name + ".xml"), text);
    auto r = run({"-noui", "-file=" + (in() / (name + ".xml")).string(), "-format=sql",
                  "-outfolder=" + one_shot.string()});
    ASSERT_EQ(r.exit_status, 0) << r.output;
  }
  const fs::path queries = home.path() / "Lorvane" / "logs" / "queries";

  testing::RunOptions options;
  options.env["HOME"] = home.path().string();
  options.working_directory = home.path();
  auto r = testing::run_program(
      "/usr/bin/taskset",
      {"-c", "0", kProgram.string(), "-proj=demo", "-noui", "-folder=" + in().string(),
       "-format=sql", "-outfolder=" + out().string()},
      options);
  ASSERT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_TRUE(summary(r).starts_with("Folder conversion: 5 files, 0 failed, ")) << r.output;
  EXPECT_NE(summary(r).find("1 threads)"), std::string::npos) << r.output;
  EXPECT_EQ(per_file_lines(r).size(), files.size()) << r.output;
  EXPECT_EQ(contents_of(out()), contents_of(one_shot));
  EXPECT_GT(fs::file_size(out() / "d.sql"), 10 * fs::file_size(out() / "e.sql"));
  EXPECT_EQ(read_text(queries / "last-insert-query.txt"), read_text(out() / "e.sql"));
}

// Failures of single files: each gets one line naming it, the others still convert, and the
// run ends with status 1. Two inputs whose outputs would have the same name: the first in order
// keeps it, the second is refused instead of overwriting it.
TEST_F(FolderConversion, FailedFilesGetOneLineEachAndStatusOne) {
  write_text(in() / "a.xml", sample(1));
  write_text(in() / "a.xml.xml", sample(2));
  write_text(in() / ".xml", sample(2));
  auto r =
      run({"-noui", "-folder=" + in().string(), "-format=sql", "-outfolder=" + out().string()});
  EXPECT_EQ(r.exit_status, 1) << r.output;
  const std::vector<std::string> expected = {
      "[ERROR] " + (in() / ".xml").string() + ": Can't extract base name from input XML file",
      "Generated: " + (out() / "a.sql").string(),
      "[ERROR] " + (in() / "a.xml.xml").string() + ": its output " + (out() / "a.sql").string() +
          " is the output of " + (in() / "a.xml").string() + " already; not converted",
  };
  EXPECT_EQ(per_file_lines(r), expected) << r.output;
  EXPECT_TRUE(summary(r).starts_with("Folder conversion: 3 files, 2 failed, ")) << r.output;
  ASSERT_TRUE(fs::exists(out() / "a.sql"));
  EXPECT_NE(read_text(out() / "a.sql").find("0373100000124000001"), std::string::npos);
}

// An output that cannot be put in place (a folder holds its name, so the rename fails) is that
// file's failure line, in its place among the others; the others are written, nothing temporary
// is left, and the query log is the last output that was put in place.
TEST_F(FolderConversion, AnOutputThatCannotBePlacedFailsAloneInItsPlace) {
  struct Case {
    std::string blocked;
    std::string logged;
  };
  for (const Case& c : {Case{"b", "c"}, Case{"c", "b"}}) {
    SCOPED_TRACE(c.blocked);
    fs::remove_all(in());
    fs::remove_all(out());
    fs::create_directories(in());
    fs::create_directories(out() / (c.blocked + ".sql"));
    for (const char* name : {"a", "b", "c"})
      write_text(in() / (std::string(name) + ".xml"), sample(1));
    auto r =
        run({"-noui", "-folder=" + in().string(), "-format=sql", "-outfolder=" + out().string()});
    EXPECT_EQ(r.exit_status, 1) << r.output;
    std::vector<std::string> expected;
    for (const char* name : {"a", "b", "c"}) {
      const fs::path output = out() / (std::string(name) + ".sql");
      expected.push_back(name == c.blocked ? "[ERROR] " + (in() / (c.blocked + ".xml")).string() +
                                                 ": Cannot write file " + output.string() +
                                                 " (rename): Is a directory"
                                           : "Generated: " + output.string());
    }
    EXPECT_EQ(per_file_lines(r), expected) << r.output;
    EXPECT_TRUE(summary(r).starts_with("Folder conversion: 3 files, 1 failed, ")) << r.output;
    EXPECT_TRUE(fs::is_directory(out() / (c.blocked + ".sql")));
    EXPECT_TRUE(fs::is_empty(out() / (c.blocked + ".sql")));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.sql", "b.sql", "c.sql"}));
    EXPECT_EQ(read_text(home.path() / "Lorvane" / "logs" / "queries" / "last-insert-query.txt"),
              read_text(out() / (c.logged + ".sql")));
  }
}

// Text mended on the way out (a broken byte in a value) is told for the file it was in, as the
// one-shot tells it, before that file's line; a clean file gets no warning.
TEST_F(FolderConversion, MendedTextIsToldPerFile) {
  std::string broken = sample(1);
  const std::string name = "<name>Paper A4";
  broken.replace(broken.find(name), name.size(), "<name>Paper \xff A4");
  write_text(in() / "a.xml", broken);
  write_text(in() / "b.xml", sample(2));
  const auto one_shot = run({"-noui", "-file=" + (in() / "a.xml").string(), "-format=sql",
                             "-outfolder=" + home.path().string()});
  std::string told;
  for (const auto& line : one_shot.lines())
    if (line.starts_with("[WARNING] NUL or invalid UTF-8")) told = line;
  ASSERT_FALSE(told.empty()) << one_shot.output;

  auto r =
      run({"-noui", "-folder=" + in().string(), "-format=sql", "-outfolder=" + out().string()});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::vector<std::string> lines;
  for (const auto& line : r.lines())
    if (line.starts_with("[WARNING] /") || line.starts_with("Generated:")) lines.push_back(line);
  const std::vector<std::string> expected = {
      "[WARNING] " + (in() / "a.xml").string() + ": " + told.substr(10),
      "Generated: " + (out() / "a.sql").string(),
      "Generated: " + (out() / "b.sql").string(),
  };
  EXPECT_EQ(lines, expected) << r.output;
}

// Refused requests convert nothing and end with status 1.
TEST_F(FolderConversion, RefusedRequestsConvertNothing) {
  write_text(in() / "good.xml", sample(1));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"-noui", "-folder=" + (home.path() / "missing").string(), "-format=sql"},
       "[ERROR] Input folder do not exists: " + (home.path() / "missing").string()},
      {{"-noui", "-folder=", "-format=sql"}, "[ERROR] Input folder do not exists: (none given)"},
      {{"-noui", "-folder=" + in().string(), "-format=csv"}, "[ERROR] Unknow output format: csv"},
      {{"-noui", "-folder=" + in().string()}, "[WARNING] You should specify output format"},
      {{"-noui", "-folder=" + in().string(), "-format=sql",
        "-outfolder=" + (home.path() / "nowhere").string()},
       "[ERROR] Output folder DO NOT exists: " + (home.path() / "nowhere").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = run(c.args);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    auto lines = r.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.output;
    EXPECT_EQ(fs::directory_iterator(in())->path().filename(), "good.xml");
    EXPECT_EQ(std::distance(fs::directory_iterator(in()), fs::directory_iterator()), 1);
  }
}

// Without -recursive only the folder itself; with it, subfolders too, each output in the same
// subfolder of the output folder (or beside its file without one).
TEST_F(FolderConversion, RecursiveOnlyWhenAsked) {
  write_text(in() / "top.xml", sample(1));
  write_text(in() / "sub" / "deeper" / "inner.xml", sample(2));

  auto flat =
      run({"-noui", "-folder=" + in().string(), "-format=sql", "-outfolder=" + out().string()});
  EXPECT_EQ(flat.exit_status, 0) << flat.output;
  EXPECT_EQ(per_file_lines(flat),
            std::vector<std::string>{"Generated: " + (out() / "top.sql").string()});

  auto deep = run({"-noui", "-folder=" + in().string(), "-recursive", "-format=json",
                   "-outfolder=" + out().string()});
  EXPECT_EQ(deep.exit_status, 0) << deep.output;
  const std::vector<std::string> expected = {
      "Generated: " + (out() / "sub" / "deeper" / "inner.json").string(),
      "Generated: " + (out() / "top.json").string(),
  };
  EXPECT_EQ(per_file_lines(deep), expected);

  auto beside = run({"-noui", "-folder=" + in().string(), "-recursive", "-format=sql"});
  EXPECT_EQ(beside.exit_status, 0) << beside.output;
  EXPECT_TRUE(fs::exists(in() / "sub" / "deeper" / "inner.sql"));
  EXPECT_TRUE(fs::exists(in() / "top.sql"));
}

// Template detection runs for each file as in its own process: a choice remembered for the
// folder after the first file must not decide a later one. The first file is the only invoice
// and a dozen orders follow: one core, one worker, so they all meet in one Session.
TEST(FolderConversionDetection, EachFileIsDetectedAfresh) {
  const fs::path fixtures = fs::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "detect";
  testing::TempDir home;
  const fs::path project = home.path() / "Lorvane" / "projects" / "detproj";
  fs::create_directories(project.parent_path());
  fs::copy(fixtures / "project", project, fs::copy_options::recursive);
  std::string config = read_text(project / "config.txt");
  const std::string key = "use-same-morphology-for-all-files-in-folder: ";
  config.replace(config.find(key + "false"), key.size() + 5, key + "true");
  write_text(project / "config.txt", config);
  const fs::path in = home.path() / "in", one = home.path() / "one", all = home.path() / "all";
  for (const auto& f : {in, one, all}) fs::create_directories(f);
  std::vector<std::string> names = {"invoice_1.xml"};
  fs::copy_file(fixtures / "xml" / "invoice_1.xml", in / names.back());
  for (int i = 10; i < 22; ++i) {
    names.push_back("order_" + std::to_string(i) + ".xml");
    fs::copy_file(fixtures / "xml" / "order_1.xml", in / names.back());
  }

  testing::RunOptions options;
  options.env["HOME"] = home.path().string();
  options.working_directory = home.path();
  for (const std::string& xml : names) {
    auto r = testing::run_program(kProgram,
                                  {"-proj=detproj", "-noui", "-file=" + (in / xml).string(),
                                   "-format=sql", "-outfolder=" + one.string()},
                                  options);
    ASSERT_EQ(r.exit_status, 0) << r.output;
  }
  auto r =
      testing::run_program("/usr/bin/taskset",
                           {"-c", "0", kProgram.string(), "-proj=detproj", "-noui",
                            "-folder=" + in.string(), "-format=sql", "-outfolder=" + all.string()},
                           options);
  ASSERT_EQ(r.exit_status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find("13 files, 0 failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 threads)"), std::string::npos) << r.output;
  EXPECT_EQ(contents_of(all), contents_of(one));
  EXPECT_NE(read_text(all / "invoice_1.sql").find("INSERT INTO invoice_ext "), std::string::npos);
}

// --help prints the command line summary that the README shows; --version the version. Both
// end at once with status 0, before any folder is made.
TEST(InformationalOptions, HelpAndVersion) {
  testing::TempDir home;
  testing::RunOptions options;
  options.env["HOME"] = home.path().string();
  options.working_directory = home.path();

  auto help = testing::run_program(kProgram, {"--help"}, options);
  EXPECT_EQ(help.exit_status, 0);
  const std::string readme = read_text(fs::path(LORVANE_SOURCE_DIR) / "README.md");
  const auto section = readme.find("## Command line");
  ASSERT_NE(section, std::string::npos);
  const auto block = readme.find("```\n", section) + 4;
  EXPECT_EQ(help.output, readme.substr(block, readme.find("```", block) - block));

  auto version = testing::run_program(kProgram, {"-proj=demo", "--version"}, options);
  EXPECT_EQ(version.exit_status, 0);
  ASSERT_TRUE(version.output.starts_with("lorvane ")) << version.output;
  const std::string number = version.output.substr(8);
  EXPECT_TRUE(!number.empty() && number.back() == '\n' &&
              number.find_first_not_of("0123456789.\n") == std::string::npos)
      << version.output;
  EXPECT_FALSE(fs::exists(home.path() / "Lorvane"));
}

}  // namespace
}  // namespace lorvane
