// Golden cases: each folder of tests/fixtures/parser holds a small XML (input.xml), its project
// (case.lvb: the template and rules), the expected `data` in the notation (expected.txt) and,
// optionally, the expected unknown chains (unknown.txt, one per line) and console lines that
// must appear (console.txt). Every case runs with the index over `data` and with the plain
// walk, which must give the same result.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "parser/parser_fixture.h"
#include "parser/parser_runtime.h"
#include "store/notation.h"

namespace lorvane::testing {
namespace {

std::filesystem::path cases_folder() {
  return std::filesystem::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "parser";
}

std::vector<std::string> non_empty_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void run_case(const std::filesystem::path& folder, bool reference_walk) {
  const std::string label =
      folder.filename().string() + (reference_walk ? " (plain walk)" : " (index)");
  ParserFixture f(parser_case_from_text(read_text(folder / "case.lvb")));
  parser_runtime(f.session).use_reference_walk = reference_walk;
  const MaybeError error = f.parse(read_text(folder / "input.xml"));
  EXPECT_FALSE(error) << label << ": " << error->message();

  const ReadResult expected = read_as_block(read_text(folder / "expected.txt"));
  ASSERT_TRUE(expected.ok()) << label;
  EXPECT_EQ(layout(f.data_without_guid()), layout(expected.value)) << label;

  const auto unknown_file = folder / "unknown.txt";
  const std::vector<std::string> unknown = std::filesystem::exists(unknown_file)
                                               ? non_empty_lines(read_text(unknown_file))
                                               : std::vector<std::string>{};
  EXPECT_EQ(f.session.parser_state.unknown_tag_list, unknown) << label;

  const auto console_file = folder / "console.txt";
  if (std::filesystem::exists(console_file)) {
    const std::string console = f.out.text();
    for (const auto& line : non_empty_lines(read_text(console_file))) {
      EXPECT_NE(console.find(line + "\n"), std::string::npos) << label << ": " << line;
    }
  }
}

TEST(GoldenCasesTest, EveryCaseGivesItsExpectedData) {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(cases_folder())) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  ASSERT_FALSE(folders.empty());
  for (const auto& folder : folders) {
    run_case(folder, false);
    run_case(folder, true);
  }
}

}  // namespace
}  // namespace lorvane::testing
