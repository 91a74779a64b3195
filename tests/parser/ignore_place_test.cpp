#include <gtest/gtest.h>

#include "parser/parser_fixture.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::ParserCase;
using testing::ParserFixture;
using testing::write_text;

// Without a window the ignore file's path is taken once per scan; the next scan must look for
// it again, here after the project changed between two files.
TEST(IgnorePlaceTest, EachScanFindsTheIgnoreFileOfTheCurrentProject) {
  ParserCase c;
  c.template_text = "number: none";
  c.matching = "number: [\"r number\"]";
  c.ignores = "[\"r\" \"odd\"]";
  ParserFixture f(c);
  ASSERT_EQ(f.session.ui, nullptr);
  EXPECT_FALSE(f.parse("<r><number>1</number><odd>1</odd></r>", "a.xml"));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());

  const auto other = f.dir.path() / "projects" / "other" / "ignores";
  std::filesystem::create_directories(other);
  write_text(other / "notice.txt", "[\"r\" \"even\"]");
  f.session.project_state.project_name = "other";
  EXPECT_FALSE(f.parse("<r><number>2</number><odd>2</odd><even>2</even></r>", "b.xml"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list, (std::vector<std::string>{"[\"r\" \"odd\"]"}));
}

}  // namespace
}  // namespace lorvane
