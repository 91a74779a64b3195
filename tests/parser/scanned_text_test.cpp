// The pages of a document's text given back while it is scanned: what the parse makes must not
// change, whatever the scan's events keep. Each golden case's document, its body repeated over
// many pages, is parsed once keeping its text and once giving back every page the scan has
// passed; a value read from a page after it went would read zeros and change the data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "parser/parser_fixture.h"
#include "parser/parser_runtime.h"
#include "parser/scanned_text.h"
#include "store/notation.h"

namespace lorvane::testing {
namespace {

namespace fs = std::filesystem;

// The document with the body of its root repeated until it spans at least `bytes`.
std::string spread_over(const std::string& xml, std::size_t bytes) {
  std::size_t root = xml.find('<');
  while (root != std::string::npos && xml.compare(root, 2, "<?") == 0)
    root = xml.find('<', root + 1);
  const std::size_t body = xml.find('>', root);
  const std::size_t end = xml.rfind("</");
  if (root == std::string::npos || body == std::string::npos || end == std::string::npos ||
      end <= body)
    return xml;
  const std::string head = xml.substr(0, body + 1);
  const std::string inner = xml.substr(body + 1, end - body - 1);
  std::string out = head;
  while (out.size() < bytes) out += inner;
  out += xml.substr(end);
  return out;
}

struct Parsed {
  std::string data;
  std::vector<std::string> unknown;
};

Parsed parse(const fs::path& folder, const std::string& xml, bool release_every_page) {
  ParserFixture f(parser_case_from_text(read_text(folder / "case.lvb")));
  if (release_every_page) parser_runtime(f.session).scanned_text_release = {0, 0, 1};
  const MaybeError error = f.parse(xml);
  EXPECT_FALSE(error) << folder.filename() << ": " << error->message();
  return {layout(f.data_without_guid()), f.session.parser_state.unknown_tag_list};
}

TEST(ScannedTextPages, GivingBackScannedPagesChangesNoParse) {
  const fs::path cases = fs::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "parser";
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(cases)) {
    if (!entry.is_directory()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string xml = spread_over(read_text(entry.path() / "input.xml"), 24 * page);
    ASSERT_GT(xml.size(), 16 * page);
    const Parsed kept = parse(entry.path(), xml, false);
    const Parsed released = parse(entry.path(), xml, true);
    EXPECT_EQ(released.data, kept.data);
    EXPECT_EQ(released.unknown, kept.unknown);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

// Only whole pages of the text go, and only those the scan has passed by the distance kept.
TEST(ScannedTextPages, GivesBackWholePagesBehindTheScanOnly) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Page-aligned memory of its own, so that the pages around the text can be looked at.
  const std::size_t pages = 8;
  void* memory = nullptr;
  ASSERT_EQ(::posix_memalign(&memory, page, pages * page), 0);
  char* bytes = static_cast<char*>(memory);
  std::fill(bytes, bytes + pages * page, 'x');
  // The text starts half way into the first page and ends half way into the last.
  const std::string_view text(bytes + page / 2, (pages - 1) * page);
  ScannedTextPages released(text, {0, page, 1});
  released.passed(page);  // within the distance kept: nothing goes
  EXPECT_EQ(std::count(bytes, bytes + pages * page, 'x'), static_cast<long>(pages * page));
  released.passed(4 * page + page / 2);  // up to 3.5 pages into the text
  const auto zeros = [&](std::size_t p) {
    return std::count(bytes + p * page, bytes + (p + 1) * page, '\0');
  };
  EXPECT_EQ(zeros(0), 0);  // holds other data before the text
  EXPECT_EQ(zeros(1), static_cast<long>(page));
  EXPECT_EQ(zeros(2), static_cast<long>(page));
  EXPECT_EQ(zeros(3), static_cast<long>(page));
  EXPECT_EQ(zeros(4), 0);  // the scan is on it
  EXPECT_EQ(ScannedTextPages(text, {text.size() + 1, 0, 1}).applies(), false);
  std::free(memory);
}

}  // namespace
}  // namespace lorvane::testing
